#pragma once

#include "kinds/template.hpp"
#include "ui/signal.hpp"

#include <optional>
#include <string>

// Exporting the template: "Exporter" writes the template in memory, as indented JSON text with
// its members in the draft's order, to a file named after its key in Documents, else in the
// profile folder, and tells where on the status line.
namespace ormelis::designer {

// The file is written through a temporary file renamed over it, so that a failure leaves an
// earlier export whole. The key comes from the household or the catalogue: it is refused unless
// the name is one plain entry of the folder. The draft stays: nothing went to the household, and
// the piece reopened must still find its edits.
void exporter_modele(ui::Signal<std::optional<kinds::TemplateEntree>> modele,
                     ui::Signal<std::optional<std::string>> statut);

} // namespace ormelis::designer
