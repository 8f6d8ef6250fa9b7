/*
 * Turns each starting value into a signal on the scope, one per member and in the same order at
 * every render, then lets the caller register its effects, then adds the theme memo.
 */
#include "designer/etat.hpp"

#include "designer/theme.hpp"

#include <utility>

namespace ormelis::designer {

EtatEtabli::EtatEtabli(ui::Scope& s, ValeursEtabli depart,
                       const std::function<void(const EtatEtabli&)>& effets)
    : etat_chargement(ui::use_signal(s, std::move(depart.etat_chargement))),
      modele(ui::use_signal(s, std::move(depart.modele))),
      page_courante(ui::use_signal(s, depart.page_courante)),
      selection(ui::use_signal(s, std::move(depart.selection))),
      guides(ui::use_signal(s, depart.guides)),
      historique(ui::use_signal(s, std::move(depart.historique))),
      defauts(ui::use_signal(s, std::move(depart.defauts))),
      schemas(ui::use_signal(s, std::move(depart.schemas))),
      vue_masque(ui::use_signal(s, depart.vue_masque)),
      donnees_demo(ui::use_signal(s, std::move(depart.donnees_demo))),
      apercu_fidele(ui::use_signal(s, depart.apercu_fidele)),
      statut_enregistrement(ui::use_signal(s, std::move(depart.statut_enregistrement))),
      glissement(ui::use_signal(s, depart.glissement)),
      enregistrements(ui::use_signal(s, depart.enregistrements)),
      avis_brouillon(ui::use_signal(s, std::move(depart.avis_brouillon))) {
    // An empty `effets` is skipped; when given, it runs only once every signal exists, so it can
    // read any of them.
    if (effets)
        effets(*this);
    // The lambda captures the `modele` handle, not a template, and reads it inside the memo to
    // pass the current template to `couleur_principale`.
    theme_courant = ui::use_memo(s, [modele = modele] { return couleur_principale(modele.get()); });
}

} // namespace ormelis::designer
