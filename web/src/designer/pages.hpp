#pragma once

#include "designer/actions_pages.hpp"
#include "kinds/template.hpp"
#include "ui/callback.hpp"
#include "ui/node.hpp"
#include "ui/scope.hpp"
#include "ui/signal.hpp"
#include "vue/pont.hpp"

#include "json/value.hpp"
#include <array>
#include <asio/awaitable.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The pages bar, the workbench's left column: a tab per page with its small actions, "+" to add
// a page, the switch to the elements shared by all pages, and tabs dragged to a new place. The
// bar changes no page itself: every page operation goes to the workbench as one page action.
namespace ormelis::designer {

// The element kinds a page of a given type is expected to hold.
struct TypeDePage {
    std::string_view page_type;
    std::span<const kinds::KindIndex> genres;
};

// Searched in order; the first equal type wins. A type absent from the table expects nothing.
extern const std::array<TypeDePage, 26> TYPES_DE_PAGE_DEFAUTS;

// One page as the pages bar lists it.
struct ResumePage {
    std::string title;
    std::string page_type;
    std::size_t manquants = 0; // expected kinds with no element on the page
    bool enabled = false;

    bool operator==(const ResumePage&) const = default;
};

// One summary per page of the template; none without a template.
[[nodiscard]] std::vector<ResumePage>
resume_pages(const std::optional<kinds::TemplateEntree>& modele);

// What the bar does to the template: the page it applies to, and the action.
using RappelActionPage = ui::Callback<std::size_t, ActionPage>;

// A tab being dragged. The positions are the pointer's viewport y at the press and now.
struct GlissementOnglet {
    std::size_t page = 0;
    double y_depart = 0;
    double y_courant = 0;
    std::int32_t pointeur = 0;
    bool deplace = false; // the pointer has gone more than 4 px from the press, and is captured

    bool operator==(const GlissementOnglet&) const = default;
};

// How far the pointer must go, strictly, before a press on a tab becomes a drag.
inline constexpr double SEUIL_GLISSEMENT = 4;

struct ProprietesBarrePages {
    std::vector<ResumePage> resume_pages;
    ui::Signal<std::size_t> page_courante;
    ui::Signal<std::optional<std::string>> selection;
    ui::Signal<bool> vue_masque;
    RappelActionPage on_action;

    bool operator==(const ProprietesBarrePages&) const = default;
};

struct ProprietesOnglet {
    ResumePage resume;
    ui::Signal<std::size_t> page_courante;
    ui::Signal<std::optional<std::string>> selection;
    ui::Signal<bool> vue_masque;
    // The bar's drag: written at the press. Only the dragged tab is given its offset, so that a
    // move renders that tab alone.
    ui::Signal<std::optional<GlissementOnglet>> glissement;
    std::optional<double> decalage;
    RappelActionPage on_action;
    std::size_t page = 0;
    bool actif = false;
    bool premier = false;
    bool dernier = false;

    bool operator==(const ProprietesOnglet&) const = default;
};

struct ProprietesBoutonAction {
    ActionPage action;
    std::string testid;
    std::string libelle; // its title and its accessible name
    std::string symbole;
    std::size_t page = 0;
    bool desactive = false;
    RappelActionPage on_action{};

    bool operator==(const ProprietesBoutonAction&) const = default;
};

ui::Node BarrePages(ui::Scope& scope, const ProprietesBarrePages& p);
ui::Node Onglet(ui::Scope& scope, const ProprietesOnglet& p);
ui::Node BoutonAction(ui::Scope& scope, const ProprietesBoutonAction& p);

// The drop of a dragged tab, once its drag state is cleared: measures the strip and its tabs in
// the page after that clearing is on screen, and asks for the page to be moved to the slot under
// the release point. A failed or unusable measure, or a release beside the strip, moves nothing.
asio::awaitable<void> mesurer_bande_pages(vue::Pont* pont, GlissementOnglet glissement, double x,
                                          double y, RappelActionPage on_action);

// The slot under (x, y) from the strip's measure: `gauche` and `droite` of the strip, and
// `lignes`, the [top, bottom] of each tab; nothing when the measure is unusable or x is beside
// the strip. Items of `lignes` that are not two numbers are skipped.
[[nodiscard]] std::optional<std::size_t> emplacement_de_depot(const json::Value& mesure, double x,
                                                              double y);

} // namespace ormelis::designer
