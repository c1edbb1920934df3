// Text for an HTML page.
#pragma once

#include <string>
#include <string_view>

// The text as HTML text or a quoted attribute value: & < > " ' escaped.
std::string EscapeHtml(std::string_view text);
