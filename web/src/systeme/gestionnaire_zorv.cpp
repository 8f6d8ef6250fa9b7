#include "systeme/gestionnaire_zorv.hpp"

#include "systeme/fichier.hpp"
#include "systeme/texte.hpp"

#include <algorithm>
#include <sys/stat.h>

namespace ormelis::systeme {

namespace fs = std::filesystem;

namespace {

bool blanc(char c) {
    return c == ' ' || c == '\t';
}

// Carriage returns are trimmed as well, so a line ending in CRLF reads like its LF form.
std::string_view rogner(std::string_view s) {
    while (!s.empty() && (blanc(s.front()) || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (blanc(s.back()) || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Only the outside is trimmed: "[ Desktop Entry ]" names " Desktop Entry ", which matches no
// group.
std::optional<std::string_view> nom_groupe(std::string_view ligne) {
    ligne = rogner(ligne);
    if (ligne.size() >= 2 && ligne.front() == '[' && ligne.back() == ']')
        return ligne.substr(1, ligne.size() - 2);
    return std::nullopt;
}

// "key=value" of a desktop-style file, both sides trimmed; nothing for comments and blanks.
std::optional<std::pair<std::string_view, std::string_view>> paire(std::string_view ligne) {
    ligne = rogner(ligne);
    if (ligne.empty() || ligne.front() == '#')
        return std::nullopt;
    // The first '=' splits, so "a=b=c" gives key "a" and value "b=c".
    const auto egal = ligne.find('=');
    if (egal == std::string_view::npos)
        return std::nullopt;
    return std::pair{rogner(ligne.substr(0, egal)), rogner(ligne.substr(egal + 1))};
}

// Each "key=value" of the group `groupe` in a desktop-style file, in the file's order: a group
// whose header comes back more than once is read in all its parts.
template <class Paire>
void paires_du_groupe(std::string_view texte, std::string_view groupe, Paire&& pour_chaque) {
    bool dans_groupe = false;
    for (const auto ligne : lignes(texte)) {
        if (const auto nom = nom_groupe(ligne)) {
            // Any other header ends the group, and lines before the first header belong to none.
            dans_groupe = *nom == groupe;
            continue;
        }
        if (!dans_groupe)
            continue;
        if (const auto kv = paire(ligne))
            pour_chaque(kv->first, kv->second);
    }
}

// Undoes the escapes of a desktop entry's string values; other backslashes stay for the Exec
// quoting rules to read.
std::string sans_echappements_chaine(std::string_view v) {
    std::string r;
    for (std::size_t i = 0; i < v.size(); ++i) {
        // A backslash before any other character, or at the very end, is kept: "a\sb" gives "a b",
        // while a backslash before a quote stays for lire_ligne_exec.
        if (v[i] == '\\' && i + 1 < v.size()) {
            const char c = v[i + 1];
            const char remplace = c == 's'    ? ' '
                                  : c == 'n'  ? '\n'
                                  : c == 't'  ? '\t'
                                  : c == 'r'  ? '\r'
                                  : c == '\\' ? '\\'
                                              : '\0';
            if (remplace != '\0') {
                r += remplace;
                ++i;
                continue;
            }
        }
        r += v[i];
    }
    return r;
}

// Spaces stay literal and every backslash doubles, so sans_echappements_chaine gives this text
// back exactly: a backslash before a quote becomes two, then one again.
std::string avec_echappements_chaine(std::string_view v) {
    std::string r;
    for (const char c : v) {
        switch (c) {
        case '\\':
            r += "\\\\";
            break;
        case '\n':
            r += "\\n";
            break;
        case '\t':
            r += "\\t";
            break;
        case '\r':
            r += "\\r";
            break;
        default:
            r += c;
        }
    }
    return r;
}

bool code_du_lien(char c) {
    return c == 'u' || c == 'U' || c == 'f' || c == 'F';
}

// Field codes of an argument: %% is a percent sign, the URL and file codes are the link, the
// others (deprecated or launcher-only) expand to nothing.
std::string sans_codes(std::string_view arg) {
    std::string r;
    for (std::size_t i = 0; i < arg.size(); ++i) {
        // A '%' that ends the argument is kept as it is.
        if (arg[i] != '%' || i + 1 == arg.size()) {
            r += arg[i];
            continue;
        }
        // An unknown code vanishes with its percent sign: "a%ib" gives "ab", while "x%uy" gives
        // "x%1y".
        const char c = arg[++i];
        if (c == '%')
            r += '%';
        else if (code_du_lien(c))
            r += "%1";
    }
    return r;
}

// A desktop id names a file in an applications folder, nothing else.
bool id_acceptable(std::string_view id) {
    // Without a slash, joining the id to an applications folder in commande_de stays inside that
    // folder.
    return !id.empty() && id != "." && id != ".." && id.find('/') == std::string_view::npos &&
           id.find('\0') == std::string_view::npos;
}

// The mimeapps.list files in the order the desktop reads them, the first one first.
std::vector<fs::path> listes_mimeapps(const EmplacementsRegistre& ou) {
    // In each folder the desktop-specific lists come before the plain one: with bureaux {"GNOME"},
    // config's GNOME-mimeapps.list, then config's mimeapps.list, then the system config folders,
    // then the applications folders.
    std::vector<fs::path> r;
    auto ajouter = [&](const fs::path& dossier) {
        for (const auto& bureau : ou.bureaux)
            r.push_back(dossier / (bureau + "-mimeapps.list"));
        r.push_back(dossier / "mimeapps.list");
    };
    ajouter(ou.config);
    for (const auto& d : ou.config_systeme)
        ajouter(d);
    ajouter(ou.donnees / "applications");
    for (const auto& d : ou.donnees_systeme)
        ajouter(d / "applications");
    return r;
}

std::optional<std::string> commande_de(const EmplacementsRegistre& ou, const std::string& id) {
    std::vector<fs::path> dossiers{ou.donnees / "applications"};
    for (const auto& d : ou.donnees_systeme)
        dossiers.push_back(d / "applications");
    // The first folder holding a file for the id decides: a hidden entry, one without Exec, or one
    // whose quotes do not close there gives nothing, without looking further, so a user's entry
    // hides a system one of the same id.
    for (const auto& dossier : dossiers) {
        const auto texte = lire_fichier_si_present(dossier / id);
        if (!texte || !*texte)
            continue;
        const auto entree = lire_entree_bureau(**texte);
        if (entree.cachee || !entree.exec)
            return std::nullopt;
        const auto arguments = lire_ligne_exec(*entree.exec);
        if (!arguments || arguments->empty())
            return std::nullopt;
        // {"/opt/x", "%1"} comes back as "/opt/x" "%1", quotes included.
        return joindre_ligne_windows(*arguments);
    }
    return std::nullopt;
}

} // namespace

EntreeBureau lire_entree_bureau(std::string_view texte) {
    EntreeBureau entree;
    // Keys compare case-sensitively, a later Exec or Hidden overrides an earlier one, and only the
    // exact value "true" hides.
    paires_du_groupe(texte, "Desktop Entry", [&](std::string_view cle, std::string_view valeur) {
        if (cle == "Exec")
            entree.exec = sans_echappements_chaine(valeur);
        else if (cle == "Hidden")
            entree.cachee = valeur == "true";
    });
    return entree;
}

std::vector<std::string> decouper_ligne_windows(std::string_view ligne) {
    std::vector<std::string> arguments;
    std::size_t i = 0;
    while (true) {
        while (i < ligne.size() && blanc(ligne[i]))
            ++i;
        if (i == ligne.size())
            break;
        std::string arg;
        bool entre_guillemets = false;
        // Inside quotes a blank belongs to the argument; the argument ends at the first blank
        // outside quotes or at the end, even with a quote left open.
        while (i < ligne.size() && (entre_guillemets || !blanc(ligne[i]))) {
            // Three backslashes then a quote give one backslash and a literal quote; two give one
            // backslash, and the quote then opens or closes quoting.
            if (ligne[i] == '\\') {
                std::size_t n = 0;
                while (i < ligne.size() && ligne[i] == '\\')
                    ++n, ++i;
                if (i < ligne.size() && ligne[i] == '"') {
                    arg.append(n / 2, '\\');
                    if (n % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                } else {
                    arg.append(n, '\\');
                }
            } else if (ligne[i] == '"') {
                // Inside quotes, a doubled quote is one literal quote.
                if (entre_guillemets && i + 1 < ligne.size() && ligne[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                } else {
                    entre_guillemets = !entre_guillemets;
                    ++i;
                }
            } else {
                arg += ligne[i++];
            }
        }
        // An argument starts at any non-blank character, so a bare "" still yields an empty
        // argument.
        arguments.push_back(std::move(arg));
    }
    return arguments;
}

std::string joindre_ligne_windows(const std::vector<std::string>& arguments) {
    std::string ligne;
    for (const auto& arg : arguments) {
        if (!ligne.empty())
            ligne += ' ';
        ligne += '"';
        // barres counts the pending backslashes: before a quote they double and one more escapes
        // it, so a\"b is written as "a\\\"b".
        std::size_t barres = 0;
        for (const char c : arg) {
            if (c == '\\') {
                ++barres;
                continue;
            }
            if (c == '"') {
                ligne.append(barres * 2 + 1, '\\');
            } else {
                ligne.append(barres, '\\');
            }
            barres = 0;
            ligne += c;
        }
        // Backslashes before the closing quote are doubled so that they stay literal.
        ligne.append(barres * 2, '\\');
        ligne += '"';
    }
    return ligne;
}

// Only an argument exactly "%1" becomes the unquoted %u; "x%1" is written "x%%1", a literal text.
// {"/opt/a b", "%1"} gives "/opt/a b" %u.
std::string ligne_exec(const std::vector<std::string>& arguments) {
    std::string exec;
    for (const auto& arg : arguments) {
        if (!exec.empty())
            exec += ' ';
        if (arg == "%1") {
            exec += "%u";
            continue;
        }
        exec += '"';
        for (const char c : arg) {
            if (c == '"' || c == '`' || c == '$' || c == '\\')
                exec += '\\';
            if (c == '%')
                exec += '%';
            exec += c;
        }
        exec += '"';
    }
    return exec;
}

std::optional<std::vector<std::string>> lire_ligne_exec(std::string_view exec) {
    std::vector<std::string> arguments;
    std::size_t i = 0;
    while (true) {
        while (i < exec.size() && blanc(exec[i]))
            ++i;
        if (i == exec.size())
            break;
        if (exec[i] == '"') {
            std::string arg;
            ++i;
            bool ferme = false;
            while (i < exec.size()) {
                // The character after a backslash is taken as it is, whichever it is.
                if (exec[i] == '\\' && i + 1 < exec.size()) {
                    arg += exec[i + 1];
                    i += 2;
                } else if (exec[i] == '"') {
                    ferme = true;
                    ++i;
                    break;
                } else {
                    arg += exec[i++];
                }
            }
            if (!ferme)
                return std::nullopt;
            // Only "%%" is undone in a quoted argument; a field code there stays as typed, so a
            // quoted "%u" is not the link.
            std::string sans_pourcent;
            for (std::size_t k = 0; k < arg.size(); ++k) {
                sans_pourcent += arg[k];
                if (arg[k] == '%' && k + 1 < arg.size() && arg[k + 1] == '%')
                    ++k;
            }
            arguments.push_back(std::move(sans_pourcent));
        } else {
            const auto debut = i;
            // Quotes inside an unquoted argument are plain characters: a"b c" gives a"b and c".
            while (i < exec.size() && !blanc(exec[i]))
                ++i;
            const std::string_view arg = exec.substr(debut, i - debut);
            // A lone field code is a whole argument, or none (%i, %c, %k and the deprecated ones).
            if (arg.size() == 2 && arg[0] == '%' && arg[1] != '%') {
                if (code_du_lien(arg[1]))
                    arguments.emplace_back("%1");
                continue;
            }
            arguments.push_back(sans_codes(arg));
        }
    }
    return arguments;
}

// The command goes from Windows form to arguments, to Exec, to key-file escapes: "program" "%1"
// becomes Exec="program" %u.
std::string texte_entree_zorv(std::string_view commande) {
    std::string texte = "[Desktop Entry]\n"
                        "Type=Application\n"
                        "Name=Zorvane\n"
                        "Exec=";
    texte += avec_echappements_chaine(ligne_exec(decouper_ligne_windows(commande)));
    texte += "\n"
             "NoDisplay=true\n"
             "Terminal=false\n"
             "MimeType=";
    texte += type_mime_zorv;
    texte += ";\n";
    return texte;
}

std::string mimeapps_avec_defaut(std::string_view texte, std::string_view type,
                                 std::string_view id) {
    // Keys compare without ASCII case, so a "X-Scheme-Handler/zorv=" line is replaced too; the new
    // line carries `type` as given.
    const std::string cle = minuscules_ascii(type);
    std::string nouvelle_ligne(type);
    nouvelle_ligne += '=';
    nouvelle_ligne += id;

    auto source = lignes(texte);
    std::vector<std::string> sortie;
    // fin_premier_groupe is the output index where the first Default Applications group ends, used
    // when no line was replaced.
    bool dans_defauts = false;
    bool remplacee = false;
    std::optional<std::size_t> fin_premier_groupe;
    for (const auto ligne : source) {
        if (const auto groupe = nom_groupe(ligne)) {
            if (dans_defauts && !fin_premier_groupe)
                fin_premier_groupe = sortie.size();
            dans_defauts = *groupe == "Default Applications";
            sortie.emplace_back(ligne);
            continue;
        }
        if (dans_defauts) {
            // The first matching line in any Default Applications group becomes the new line;
            // later ones for the key, in a repeated group too, are dropped, so one default
            // remains.
            if (const auto kv = paire(ligne); kv && minuscules_ascii(kv->first) == cle) {
                if (!remplacee)
                    sortie.push_back(nouvelle_ligne);
                remplacee = true;
                continue;
            }
        }
        sortie.emplace_back(ligne);
    }
    // A group that runs to the end of the text ends after the last line.
    if (dans_defauts && !fin_premier_groupe)
        fin_premier_groupe = sortie.size();

    if (!remplacee) {
        if (fin_premier_groupe) {
            // After the group's last line that says something, not after its trailing blanks.
            std::size_t ou = *fin_premier_groupe;
            // With "[Default Applications]", "a=b", "", "[Other]" the index is 3; backing over the
            // blank gives 2, so the line goes right after "a=b".
            while (ou > 0 && rogner(sortie[ou - 1]).empty())
                --ou;
            sortie.insert(sortie.begin() + static_cast<std::ptrdiff_t>(ou), nouvelle_ligne);
        } else {
            // For an empty text the output is just the header and the line.
            if (!sortie.empty() && !rogner(sortie.back()).empty())
                sortie.emplace_back();
            sortie.emplace_back("[Default Applications]");
            sortie.push_back(nouvelle_ligne);
        }
    }
    // Every line gets a '\n', including the last.
    std::string r;
    for (const auto& ligne : sortie) {
        r += ligne;
        r += '\n';
    }
    return r;
}

std::vector<std::string> defauts_mimeapps(std::string_view texte, std::string_view type) {
    const std::string cle = minuscules_ascii(type);
    std::vector<std::string> ids;
    paires_du_groupe(texte, "Default Applications",
                     [&](std::string_view nom, std::string_view valeur) {
                         if (minuscules_ascii(nom) != cle)
                             return;
                         // The last line for a key is the one that counts, as in any key file.
                         ids.clear();
                         while (!valeur.empty()) {
                             const auto fin = valeur.find(';');
                             // Ids are trimmed and empty ones dropped: "a.desktop;;b.desktop;"
                             // gives {"a.desktop", "b.desktop"}.
                             const auto id = rogner(valeur.substr(0, fin));
                             if (!id.empty())
                                 ids.emplace_back(id);
                             if (fin == std::string_view::npos)
                                 break;
                             valeur.remove_prefix(fin + 1);
                         }
                     });
    return ids;
}

std::expected<void, std::string> ecrire_gestionnaire_zorv(const EmplacementsRegistre& ou,
                                                          std::string_view commande) {
    const auto echec = [](const ErreurSysteme& e) { return std::unexpected(e.texte()); };
    const fs::path applications = ou.donnees / "applications";
    if (auto r = creer_dossiers_manquants(applications, 0700); !r)
        return echec(r.error());
    // The entry is written before the list, so the default is set only once its file exists; a
    // failure here leaves the list untouched.
    if (auto r = remplacer_fichier(applications / entree_zorv, texte_entree_zorv(commande), 0644);
        !r)
        return echec(r.error());

    if (auto r = creer_dossiers_manquants(ou.config, 0700); !r)
        return echec(r.error());
    fs::path liste = ou.config / "mimeapps.list";
    // A list kept elsewhere behind a link (dotfiles) is rewritten where it lives.
    std::error_code ec;
    // When canonical fails, liste stays the link's own path.
    if (fs::is_symlink(liste, ec)) {
        if (auto cible = fs::canonical(liste, ec); !ec)
            liste = cible;
    }
    // An absent list reads as empty text; a read error stops before the list is written.
    const auto ancien = lire_fichier_si_present(liste);
    if (!ancien)
        return echec(ancien.error());
    // The rewritten list keeps the old file's permission bits; a new list starts from 0644.
    mode_t mode = 0644;
    if (struct stat etat{}; ::stat(liste.c_str(), &etat) == 0)
        mode = etat.st_mode & 07777;
    if (auto r = remplacer_fichier(
            liste, mimeapps_avec_defaut(ancien->value_or(""), type_mime_zorv, entree_zorv), mode);
        !r)
        return echec(r.error());
    return {};
}

std::optional<std::string> commande_gestionnaire_zorv(const EmplacementsRegistre& ou) {
    for (const auto& liste : listes_mimeapps(ou)) {
        const auto texte = lire_fichier_si_present(liste);
        if (!texte || !*texte)
            continue;
        // The first id, in list order, whose entry yields a command wins; an id that is no plain
        // file name, or whose entry gives nothing, is skipped.
        for (const auto& id : defauts_mimeapps(**texte, type_mime_zorv)) {
            if (!id_acceptable(id))
                continue;
            if (auto commande = commande_de(ou, id))
                return commande;
        }
    }
    return std::nullopt;
}

} // namespace ormelis::systeme
