/*
 * Finds the running executable's path, then through the given reg runner writes it under the
 * program's key and, unless the zorv scheme's open command names something else, writes the
 * scheme, its URL Protocol marker and its open command in that order; every failure is ignored.
 */
#include "demarrage/enregistrement.hpp"

#include "systeme/fichier.hpp"
#include "text/unicode.hpp"

#include <array>

namespace ormelis::demarrage {

std::optional<std::string> chemin_executable() {
    const auto chemin = systeme::cible_du_lien("/proc/self/exe");
    if (!chemin)
        return std::nullopt;
    // Bytes of the link target that are not valid UTF-8 are replaced, so the path is always text.
    return text::utf8_with_replacement(*chemin);
}

std::string commande_ouverture(std::string_view chemin) {
    std::string commande = "\"";
    commande += chemin;
    // For example, /opt/o gives "/opt/o" "%1".
    commande += "\" \"%1\"";
    return commande;
}

void enregistrer(const systeme::ExecuteurReg& executer, const CheminExecutable& chemin) {
    if (const auto exe = chemin()) {
        const std::array<std::string, 6> application{
            "add", std::string(cle_ormelis), "/ve", "/d", *exe, "/f"};
        (void)executer(application);
    }

    // The path is asked for again; if it is missing this time, nothing about the scheme is
    // written.
    const auto exe = chemin();
    if (!exe)
        return;
    const std::array<std::string, 3> requete{"query", std::string(cle_commande), "/ve"};
    const auto actuel = executer(requete);
    // The scheme is ours to write when nobody holds it or when it already names us (then it is
    // refreshed); a command that names another program of the platform stays.
    const bool a_nous = !actuel || actuel->code != 0 ||
                        text::utf8_with_replacement(actuel->sortie).find(*exe) != std::string::npos;
    if (!a_nous)
        return;
    const std::array<std::string, 6> schema{"add", std::string(cle_schema), "/ve",
                                            "/d",  "URL:Zorvane",           "/f"};
    const std::array<std::string, 9> protocole{
        "add", std::string(cle_schema), "/v", "URL Protocol", "/t", "REG_SZ", "/d", "", "/f"};
    const std::array<std::string, 6> commande{"add", std::string(cle_commande), "/ve",
                                              "/d",  commande_ouverture(*exe),  "/f"};
    (void)executer(schema);
    (void)executer(protocole);
    (void)executer(commande);
}

} // namespace ormelis::demarrage
