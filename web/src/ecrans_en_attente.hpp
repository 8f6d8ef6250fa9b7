#pragma once

#include "plateforme/ecrans.hpp"
#include "ui/node.hpp"
#include "ui/scope.hpp"

// Stand-ins for the screens not written yet: each says so, and offers only the way on that the
// root needs, so the window can be walked through from end to end.
namespace ormelis {

ui::Node EtabliEnAttente(ui::Scope& scope);

} // namespace ormelis
