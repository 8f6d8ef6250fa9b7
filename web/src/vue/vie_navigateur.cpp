#include "vue/vie_navigateur.hpp"

#include "systeme/causes.hpp"

#include <csignal>

namespace ormelis::vue {

namespace {

// The signals that ask a process to stop: a browser ended by one was told to quit (the session
// that ends, say) and did, as it does when its window is closed.
bool signal_d_arret(int signal) {
    return signal == SIGTERM || signal == SIGINT || signal == SIGHUP;
}

} // namespace

void VieNavigateur::page_detachee(std::string raison) {
    if (!page_detachee_)
        page_detachee_ = std::move(raison);
}

void VieNavigateur::page_plantee() {
    if (!plantage_)
        plantage_ = FinPage{};
}

void VieNavigateur::fin_de_la_page(FinPage fin) {
    if (cause_dite_)
        return;
    cause_dite_ = true;
    plantage_ = std::move(fin);
}

void VieNavigateur::canal_ferme(Canal par) {
    if (canal_ == Canal::Ouvert)
        canal_ = par;
}

std::optional<std::string> VieNavigateur::panne() const {
    if (panne_)
        return panne_;
    if (!plantage_)
        return std::nullopt;
    // Without a word of the browser's on how it ended, the likeliest cause, as a guess.
    return "la page du navigateur s'est arrêtée (" +
           (plantage_->statut.empty() ? std::string("mémoire épuisée ?")
                                      : texte_du_navigateur(systeme::cause_plantage_navigateur(
                                            plantage_->statut, plantage_->code))) +
           ")";
}

bool VieNavigateur::attend_la_suite() const {
    if (canal_ != Canal::Ouvert || arret_demande_)
        return false;
    if (plantage_)
        return !cause_dite_;
    return page_partie() && !panne_;
}

Verdict VieNavigateur::juger(FinAttendue attendue) const {
    using Sorte = Verdict::Sorte;
    if (arret_demande_)
        return {Sorte::Arretee, {}};
    if (verdict_rendu_)
        return {Sorte::Rendu, {}, *verdict_rendu_};
    auto verdict = juger_le_navigateur(attendue);
    if (verdict.sorte == Sorte::EnVie && ouverture_echouee_)
        return {Sorte::Echec, *ouverture_echouee_};
    // A self-test's window went before the proof was given.
    if (verdict.sorte == Sorte::Echec && attendue == FinAttendue::Verdict && fenetre_ouverte_)
        verdict.ligne += " avant la fin de la preuve";
    return verdict;
}

Verdict VieNavigateur::juger_le_navigateur(FinAttendue attendue) const {
    using Sorte = Verdict::Sorte;
    const auto arret = [this](const FinProcessus& fin) {
        return std::string(fenetre_ouverte_
                               ? "le navigateur s'est arrêté ("
                               : "le navigateur s'est arrêté pendant l'ouverture de la fenêtre (") +
               fin_en_mots(fin) + ")";
    };
    // Closed as the user closes it: the editor's good end; a self-test has proved nothing.
    const auto fermee = [attendue](std::string ligne) {
        return attendue == FinAttendue::Fermeture ? Verdict{Sorte::Fermee, {}}
                                                  : Verdict{Sorte::Echec, std::move(ligne)};
    };
    // Gone on its own, its process tells how: exit code 0, or a stop signal, is a browser that
    // quit.
    const bool parti = canal_ == Canal::FermeParLeNavigateur;
    const FinProcessus fin = processus_.value_or(FinProcessus{});
    const bool quitte = fin.code == 0 || (!fin.code && fin.signal && signal_d_arret(*fin.signal));
    if (parti && !quitte)
        return {Sorte::Echec, arret(fin)};
    if (auto p = panne())
        return {Sorte::Echec, std::move(*p)};
    // Quit before it announced its page: there was no window to close, and none opened.
    if (parti && !fenetre_ouverte_ && !page_annoncee_)
        return {Sorte::Echec, arret(fin)};
    if (parti)
        return fermee(page_partie() ? "la fenêtre s'est fermée" : arret(fin));
    // It stayed until we closed its pipe (or still runs): only what it said of its page counts.
    if (page_fermee_)
        return fermee("la fenêtre s'est fermée");
    if (page_detachee_)
        return {Sorte::Echec,
                "la page du navigateur s'est détachée (" +
                    texte_du_navigateur(systeme::cause_detachement_navigateur(*page_detachee_)) +
                    ")"};
    return {Sorte::EnVie, {}};
}

std::string texte_du_navigateur(std::string_view texte) {
    // One line: a control character the browser put in it would cut ours in two.
    std::string ligne(texte);
    for (char& c : ligne)
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f')
            c = ' ';
    return ligne;
}

std::string fin_en_mots(const FinProcessus& fin) {
    if (fin.code)
        return "code de sortie " + std::to_string(*fin.code);
    if (fin.signal)
        return "signal " + systeme::nom_signal(*fin.signal);
    return "fin sans code de sortie";
}

} // namespace ormelis::vue
