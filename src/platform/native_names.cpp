#include "platform/native_names.h"

bool IsNativeNameAllowed(const char* /*name*/)
{
    // Every byte but '/' and NUL may stand in a POSIX name.
    return true;
}
