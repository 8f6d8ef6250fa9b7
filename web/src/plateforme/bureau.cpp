/*
 * Stores, reads and deletes the session pass as one protected JSON file under the data folder.
 * Writing turns the pass into compact JSON, protects it and replaces the file; reading undoes
 * those steps in reverse. Each plain-text copy is scrubbed with OPENSSL_cleanse once it has been
 * protected or parsed. Every function asks fichier_laissez_passer for the path again, which also
 * makes the session folder each time.
 */
#include "plateforme/bureau.hpp"

#include "plateforme/dossier_donnees.hpp"
#include "systeme/fichier.hpp"
#include "systeme/protection.hpp"

#include "json/sink.hpp"
#include <cstdio>
#include <cstring>
#include <openssl/crypto.h>

namespace ormelis::plateforme {

namespace fs = std::filesystem;

namespace {

// Overwrites the bytes in place; the string keeps its length, so callers must not read it as the
// pass afterwards.
void effacer(std::string& s) {
    OPENSSL_cleanse(s.data(), s.size());
}

// The system's own text for an errno value ("Permission denied").
std::string texte_systeme(int code) {
    // This form of strerror_r returns a pointer, to tampon or to a static text, and it is copied
    // into the result before tampon goes.
    char tampon[256];
    return ::strerror_r(code, tampon, sizeof tampon);
}

} // namespace

const json::RecordDesc& LaissezPasser::json_record() {
    static constexpr json::FieldDesc champs[] = {
        json::field<&LaissezPasser::jeton>("jeton"),
        json::field<&LaissezPasser::foyer>("foyer"),
    };
    static constexpr json::RecordDesc desc{"LaissezPasser", champs};
    return desc;
}

std::string texte_laissez_passer(const LaissezPasser& passe) {
    return json::to_text(passe, json::Layout::Compact);
}

std::optional<fs::path> fichier_laissez_passer() {
    auto dossier = dossier_donnees();
    if (!dossier)
        return std::nullopt;
    const fs::path session = *dossier / "session";
    if (!systeme::creer_dossiers_manquants(session, 0700))
        return std::nullopt;
    return session / "laissez-passer";
}

std::optional<LaissezPasser> lire_laissez_passer() {
    auto chemin = fichier_laissez_passer();
    if (!chemin)
        return std::nullopt;
    auto protege = systeme::lire_fichier_si_present(*chemin);
    // A read error and an absent file (the inner optional empty) both give nothing, with no
    // message.
    if (!protege || !*protege)
        return std::nullopt;
    auto clair = systeme::proteger_donnees(**protege, systeme::Sens::Deproteger);
    if (!clair)
        return std::nullopt;
    auto passe = json::from_text<LaissezPasser>(*clair);
    // Scrubbed whether or not parsing succeeded, so a text that is not a pass is wiped too.
    effacer(*clair);
    if (!passe)
        return std::nullopt;
    return std::move(*passe);
}

std::expected<void, std::string> oublier_laissez_passer() {
    auto chemin = fichier_laissez_passer();
    if (!chemin)
        return {};
    // An absent file counts as forgotten only if supprimer_fichier reports it as success; any
    // error it returns is told below.
    auto supprime = systeme::supprimer_fichier(*chemin);
    if (supprime)
        return {};
    const std::string raison = texte_systeme(supprime.error().code);
    const std::string ligne =
        "[appairage] laissez-passer non supprimé (" + chemin->string() + ") : " + raison + "\n";
    std::fputs(ligne.c_str(), stderr);
    return std::unexpected("Cet appareil n'a pas pu être oublié : son laissez-passer, " +
                           chemin->string() + ", n'a pas pu être supprimé (" + raison + ").");
}

std::expected<void, std::string> enregistrer_laissez_passer(const LaissezPasser& passe) {
    auto chemin = fichier_laissez_passer();
    if (!chemin)
        return std::unexpected(std::string("aucun dossier de données sur cette machine"));
    // The folder may predate us with a looser mode; the pass inside must not be listed by others.
    (void)systeme::reserver_au_proprietaire(chemin->parent_path());

    std::string clair = texte_laissez_passer(passe);
    auto protege = systeme::proteger_donnees(clair, systeme::Sens::Proteger);
    // Scrubbed before protection's result is checked, so a failed protection leaves no plain copy
    // either.
    effacer(clair);
    if (!protege)
        return std::unexpected(std::string("chiffrement du laissez-passer impossible"));
    // Only the errno text goes back here, while the two earlier failures have sentences of their
    // own.
    if (auto ecrit = systeme::remplacer_fichier(*chemin, *protege, 0600); !ecrit)
        return std::unexpected(texte_systeme(ecrit.error().code));
    return {};
}

} // namespace ormelis::plateforme
