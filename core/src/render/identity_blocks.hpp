#pragma once

#include "kinds/block_settings.hpp"
#include "render/context.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>

// The blocks that say who is who on the page: the logo, the company, the client and the site.
namespace ormelis::render {

void append_logo(std::string& out, const RenderContext& context);
void append_company_info(std::string& out, const kinds::CompanyInfoSettings& settings,
                         const RenderContext& context);
void append_client_info(std::string& out, const kinds::ClientInfoSettings& settings,
                        const RenderContext& context);
void append_site_info(std::string& out, const kinds::SiteInfoSettings& settings,
                      const RenderContext& context);

// A block of lines under one style, the first line bold. Size, colour and alignment have no
// default: an absent one is written "undefined".
void append_styled_block_div(std::string& out, std::string_view test_id,
                             std::optional<double> font_size,
                             const std::optional<std::string>& color,
                             const std::optional<std::string>& align, std::string_view font_family,
                             std::span<const std::string> lines);

} // namespace ormelis::render
