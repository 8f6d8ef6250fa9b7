#pragma once

#include "kinds/attestation.hpp"
#include "kinds/element.hpp"
#include "render/context.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The reduced-VAT attestation form: a heading in a bordered box, then paragraphs, lines to fill
// in, check boxes, signature lines and a footnote.
namespace ormelis::render {

// The form a piece gets when it brings no items of its own: twelve items, ids "default-0" to
// "default-11".
const std::vector<kinds::AttestationItem>& default_attestation_items();

// Every item in order except the one at `skipped`.
std::vector<const kinds::AttestationItem*>
items_except_index(std::span<const kinds::AttestationItem> items,
                   std::optional<std::size_t> skipped);

void append_attestation_form(std::string& out, const kinds::KnownElement& element,
                             const RenderContext& context);

} // namespace ormelis::render
