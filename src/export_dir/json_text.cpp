#include "export_dir/json_text.h"

namespace {

// The library's compact text of `value` with a space after each colon and
// comma that separates, never inside a string.
void AppendSpaced(std::string* out, const std::string& compact)
{
    bool inString = false;
    size_t copied = 0;  // compact[0, copied) is in *out
    for (size_t i = 0; i < compact.size(); ++i) {
        const char c = compact[i];
        if (inString) {
            if (c == '\\') {
                ++i;  // an escaped character never ends the string
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == ':' || c == ',') {
            out->append(compact, copied, i + 1 - copied);
            out->push_back(' ');
            copied = i + 1;
        }
    }
    out->append(compact, copied);
}

// Text is always UTF-8 here; a replacement character, were it not, rather
// than the library's exception.
std::string Compact(const OrderedJson& value)
{
    return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

}  // namespace

void AppendJsonLine(std::string* out, const OrderedJson& value)
{
    AppendSpaced(out, Compact(value));
}

void AppendJsonHead(std::string* out, const OrderedJson& object)
{
    AppendJsonLine(out, object);
    out->pop_back();
}

void AppendJsonKey(std::string* out, std::string_view key)
{
    out->append(Compact(OrderedJson(key)));
    out->append(": ");
}

void AppendJsonKeyOnNewLine(std::string* out, int indent, std::string_view key)
{
    out->append(",\n");
    out->append(static_cast<size_t>(indent), ' ');
    AppendJsonKey(out, key);
}
