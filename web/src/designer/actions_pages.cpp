#include "designer/actions_pages.hpp"

#include "designer/element.hpp"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace ormelis::designer {

namespace {

using Pages = std::vector<kinds::PageEntree>;

kinds::PageEntree nouvelle_page() {
    kinds::PageEntree page;
    page.page_type = TYPE_NOUVELLE_PAGE;
    page.title = TITRE_NOUVELLE_PAGE;
    page.enabled = true;
    return page;
}

// Whether a drop at slot `s` leaves page `i` of `n` where it is: dropped on itself, just after
// itself, or taken from outside the pages.
bool deplacement_vide(std::size_t i, std::size_t s, std::size_t n) {
    const std::size_t t = std::min(s, n);
    return i >= n || s == i || t == i + 1;
}

// Carries out the action on the pages; the new current page, or nothing when it stays.
std::optional<std::size_t> appliquer(Pages& pages, std::size_t i, ActionPage action,
                                     std::size_t courante) {
    const std::size_t n = pages.size();
    const auto a = [&](std::size_t k) { return pages.begin() + static_cast<std::ptrdiff_t>(k); };
    switch (action.code) {
    case ActionPage::AjouterPage: {
        const std::size_t k = std::min(i + 1, n);
        pages.insert(a(k), nouvelle_page());
        return k;
    }
    case ActionPage::MonterPage:
        if (i < 1 || i >= n)
            return std::nullopt;
        std::swap(pages[i - 1], pages[i]);
        return i - 1;
    case ActionPage::DescendrePage:
        if (i + 1 >= n)
            return std::nullopt;
        std::swap(pages[i], pages[i + 1]);
        return i + 1;
    case ActionPage::BasculerPage:
        if (i < n)
            pages[i].enabled = !pages[i].enabled;
        return std::nullopt;
    case ActionPage::DupliquerPage:
        if (i >= n)
            return std::nullopt;
        pages.insert(a(i + 1), copie_de_page(pages[i]));
        return i + 1;
    case ActionPage::SupprimerPage:
        if (n < 2 || i >= n)
            return std::nullopt;
        pages.erase(a(i));
        // The index is kept, so the page after the deleted one (or the new last page) is shown.
        return std::min(courante, n - 2);
    case ActionPage::DeplacerPage: {
        if (deplacement_vide(i, action.emplacement, n))
            return std::nullopt;
        const std::size_t t = std::min(action.emplacement, n);
        const std::size_t k = i < t ? t - 1 : t;
        kinds::PageEntree page = std::move(pages[i]);
        pages.erase(a(i));
        pages.insert(a(k), std::move(page));
        return k;
    }
    }
    return std::nullopt;
}

} // namespace

void action_page(EditionPages e, std::size_t i, ActionPage action) {
    noter(e.historique, e.modele);
    if (!e.modele)
        return;
    const std::size_t n = e.modele->pages.size();
    if (action.code == ActionPage::DeplacerPage && deplacement_vide(i, action.emplacement, n)) {
        // The step just recorded goes again; what the recording dropped (the redo steps, the
        // oldest undo step of a full history) stays dropped.
        e.historique.annulations.pop_back();
    } else if (auto courante = appliquer(e.modele->pages, i, action, e.page_courante)) {
        e.page_courante = *courante;
    }
    e.selection.reset();
}

void action_page(ui::Signal<Historique> historique,
                 ui::Signal<std::optional<kinds::TemplateEntree>> modele,
                 ui::Signal<std::size_t> page_courante,
                 ui::Signal<std::optional<std::string>> selection, std::size_t i,
                 ActionPage action) {
    historique.update([&](Historique& h) {
        modele.update([&](std::optional<kinds::TemplateEntree>& m) {
            page_courante.update([&](std::size_t& p) {
                selection.update([&](std::optional<std::string>& s) {
                    action_page(EditionPages{h, m, p, s}, i, action);
                });
            });
        });
    });
}

kinds::PageEntree copie_de_page(const kinds::PageEntree& source) {
    kinds::PageEntree copie = source;
    copie.extra.erase("id");
    std::map<std::string, std::string, std::less<>> nouveaux;
    for (kinds::TemplateElement& element : copie.elements) {
        std::string id = nouvel_identifiant();
        // Two elements sharing an id: anchors to it follow the later one.
        nouveaux.insert_or_assign(identifiant_element(element), id);
        poser_identifiant(element, std::move(id));
    }
    for (kinds::TemplateElement& element : copie.elements) {
        const auto ancre = ancre_element(element);
        if (!ancre)
            continue;
        if (auto it = nouveaux.find(*ancre); it != nouveaux.end())
            poser_config(element, "anchorTo", json::Value(it->second));
        else
            detacher_ancre(element);
    }
    copie.title += SUFFIXE_COPIE;
    return copie;
}

} // namespace ormelis::designer
