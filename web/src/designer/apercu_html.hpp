#pragma once

#include <string>
#include <string_view>

// The one-line text that stands for some HTML where its content is shown but not edited: the rich
// text field of the element panel, a data table column's cell template.
namespace ormelis::designer {

// The tags dropped, runs of white space made one space, at most 60 characters and then an
// ellipsis.
[[nodiscard]] std::string apercu_html(std::string_view html);

} // namespace ormelis::designer
