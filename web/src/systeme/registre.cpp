/*
 * Keeps the user's registry as a JSON store under config/Zorvane, with locations taken from the
 * XDG variables. Reads need no lock. ecrire_valeur locks the store, reads it, changes it in memory
 * and rewrites the whole file. The default value of the zorv command key is also kept in the
 * desktop's handler settings through gestionnaire_zorv: lire_valeur asks the handler first, and
 * ecrire_valeur writes the handler before the store.
 */
#include "systeme/registre.hpp"

#include "systeme/dossiers_connus.hpp"
#include "systeme/fichier.hpp"
#include "systeme/gestionnaire_zorv.hpp"
#include "systeme/magasin_registre.hpp"
#include "systeme/texte.hpp"
#include "text/unicode.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace ormelis::systeme {

namespace fs = std::filesystem;

namespace {

// An unset or relative value gives nothing, so the caller falls back to its default.
std::optional<fs::path> variable_absolue(const char* nom) {
    const char* valeur = std::getenv(nom);
    if (valeur == nullptr || valeur[0] != '/')
        return std::nullopt;
    return fs::path(valeur);
}

// An unset or empty variable uses the default. Relative and empty entries are dropped, so
// "/a::b:/c" gives /a and /c.
std::vector<fs::path> liste_absolue(const char* nom, std::string_view defaut) {
    const char* valeur = std::getenv(nom);
    std::string_view texte = valeur != nullptr && valeur[0] != '\0' ? valeur : defaut;
    std::vector<fs::path> r;
    while (true) {
        const auto fin = texte.find(':');
        const auto piece = texte.substr(0, fin);
        if (!piece.empty() && piece.front() == '/')
            r.emplace_back(piece);
        if (fin == std::string_view::npos)
            break;
        texte.remove_prefix(fin + 1);
    }
    return r;
}

std::string illisible(const fs::path& fichier, std::string_view pourquoi) {
    std::string r = "registry store unreadable (";
    r += fichier.string();
    r += "): ";
    r += pourquoi;
    return r;
}

// A missing store reads as no keys, so the first write starts from an empty store. A read failure
// or unparsable text becomes an error message.
std::expected<std::vector<CleStockee>, std::string> lire_magasin(const fs::path& fichier) {
    const auto texte = lire_fichier_si_present(fichier);
    if (!texte)
        return std::unexpected(texte.error().texte());
    if (!*texte)
        return std::vector<CleStockee>{};
    auto cles = lire_texte_magasin(**texte);
    if (!cles)
        return std::unexpected(illisible(fichier, cles.error()));
    return cles;
}

// Matches keys and value names without ASCII case. It searches every matching stored key in order
// and returns the first matching value.
std::optional<std::string> valeur_dans(const std::vector<CleStockee>& cles, const CleRegistre& cle,
                                       std::string_view nom) {
    for (const auto& c : cles) {
        if (!c.cle.meme_cle(cle))
            continue;
        for (const auto& v : c.valeurs)
            if (egal_sans_casse(v.nom, nom))
                return v.donnee;
    }
    return std::nullopt;
}

// Holds the store's lock file locked for as long as it lives: every writer takes it before it
// reads the store, so two writers never lose each other's keys. Readers need no lock, since
// the store is only ever replaced whole.
class Verrou {
public:
    // O_NOFOLLOW refuses a symbolic link at the lock path. flock blocks until the lock is free and
    // is retried when a signal interrupts it. On any other failure the descriptor is closed before
    // the error goes back.
    static std::expected<Verrou, std::string> prendre(const fs::path& chemin) {
        const int fd = ::open(chemin.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return std::unexpected(std::string("open: ") + std::strerror(errno));
        while (::flock(fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                const int code = errno;
                ::close(fd);
                return std::unexpected(std::string("flock: ") + std::strerror(code));
            }
        }
        return Verrou(fd);
    }
    // The source is left at -1, so exactly one object closes the descriptor.
    Verrou(Verrou&& autre) noexcept : fd_(std::exchange(autre.fd_, -1)) {}
    Verrou& operator=(Verrou&&) = delete;
    ~Verrou() {
        if (fd_ >= 0)
            ::close(fd_);
    }

private:
    explicit Verrou(int fd) : fd_(fd) {}
    int fd_;
};

} // namespace

// The store and its lock sit in the same folder, which ecrire_valeur creates before locking.
fs::path EmplacementsRegistre::fichier() const {
    return config / "Zorvane" / "registre.json";
}
fs::path EmplacementsRegistre::verrou() const {
    return config / "Zorvane" / "registre.verrou";
}

// Both the profile folder and the roaming data folder must be known.
std::optional<EmplacementsRegistre> emplacements_registre() {
    const auto maison = dossier_profil();
    const auto donnees = dossier_donnees_itinerantes();
    if (!maison || !donnees)
        return std::nullopt;
    EmplacementsRegistre ou;
    ou.config = variable_absolue("XDG_CONFIG_HOME").value_or(*maison / ".config");
    ou.donnees = *donnees;
    ou.config_systeme = liste_absolue("XDG_CONFIG_DIRS", "/etc/xdg");
    ou.donnees_systeme = liste_absolue("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    // Kept in order and lower-cased, so "ubuntu:GNOME" gives ubuntu, then gnome.
    if (const char* bureaux = std::getenv("XDG_CURRENT_DESKTOP"); bureaux != nullptr) {
        std::string_view texte = bureaux;
        while (!texte.empty()) {
            const auto fin = texte.find(':');
            std::string bureau(texte.substr(0, fin));
            std::ranges::transform(bureau, bureau.begin(), minuscule_ascii);
            // The name becomes part of a file name: only plain names are taken.
            if (!bureau.empty() && bureau.find('/') == std::string::npos && bureau != "." &&
                bureau != "..")
                ou.bureaux.push_back(std::move(bureau));
            if (fin == std::string_view::npos)
                break;
            texte.remove_prefix(fin + 1);
        }
    }
    return ou;
}

std::string CleRegistre::texte() const {
    std::string r;
    for (const auto& p : parties) {
        if (!r.empty())
            r += '\\';
        r += p;
    }
    return r;
}

bool CleRegistre::meme_cle(const CleRegistre& autre) const {
    return std::ranges::equal(parties, autre.parties, egal_sans_casse);
}

// The root is everything before the first backslash. "hkcu\Software\" gives ["Software"]. "HKCU"
// and "HKCU\" give a key with no parts. "HKCU\A\\B" and "HKCU\\\" are refused, because only one
// trailing backslash is removed and an empty part remains.
std::optional<CleRegistre> lire_nom_cle(std::string_view nom) {
    const auto barre = nom.find('\\');
    const auto racine = nom.substr(0, barre);
    if (!egal_sans_casse(racine, "HKCU") && !egal_sans_casse(racine, "HKEY_CURRENT_USER"))
        return std::nullopt;
    CleRegistre cle;
    if (barre == std::string_view::npos)
        return cle;
    nom.remove_prefix(barre + 1);
    if (nom.ends_with('\\'))
        nom.remove_suffix(1);
    if (nom.empty())
        return cle;
    while (true) {
        const auto fin = nom.find('\\');
        const auto partie = nom.substr(0, fin);
        if (partie.empty())
            return std::nullopt;
        cle.parties.emplace_back(partie);
        if (fin == std::string_view::npos)
            break;
        nom.remove_prefix(fin + 1);
    }
    return cle;
}

// Compared without case, like any other key.
bool est_cle_commande_zorv(const CleRegistre& cle) {
    static const CleRegistre commande{{"Software", "Classes", "zorv", "shell", "open", "command"}};
    return cle.meme_cle(commande);
}

// Only a default-value read of the command key asks the handler; when the handler gives nothing,
// the store answers. Errors come only from reading the store.
std::expected<std::optional<std::string>, std::string>
lire_valeur(const EmplacementsRegistre& ou, const CleRegistre& cle, std::string_view nom_valeur) {
    // The desktop's current handler is the truth for the scheme's command: if another program
    // took the scheme over there, the registry says so.
    if (nom_valeur.empty() && est_cle_commande_zorv(cle))
        if (auto commande = commande_gestionnaire_zorv(ou))
            return commande;
    const auto cles = lire_magasin(ou.fichier());
    if (!cles)
        return std::unexpected(cles.error());
    return valeur_dans(*cles, cle, nom_valeur);
}

std::expected<Ecriture, std::string> ecrire_valeur(const EmplacementsRegistre& ou,
                                                   const CleRegistre& cle,
                                                   std::optional<std::string_view> nom_valeur,
                                                   std::string_view donnee, Ecrasement ecrasement) {
    // The store is JSON text: what it keeps must be text.
    const bool texte =
        std::ranges::all_of(cle.parties, [](const auto& p) { return text::is_utf8(p); }) &&
        text::is_utf8(nom_valeur.value_or("")) && text::is_utf8(donnee);
    if (!texte)
        return std::unexpected(std::string("names and data must be UTF-8 text"));
    if (auto cree = creer_dossiers_manquants(ou.fichier().parent_path(), 0700); !cree)
        return std::unexpected(cree.error().texte());
    auto verrou = Verrou::prendre(ou.verrou());
    if (!verrou)
        return std::unexpected(verrou.error());
    // Read only after the lock is held, so keys written meanwhile by another writer are kept.
    auto cles = lire_magasin(ou.fichier());
    if (!cles)
        return std::unexpected(cles.error());

    const bool commande_zorv = nom_valeur && nom_valeur->empty() && est_cle_commande_zorv(cle);
    // Only a named value can already exist. For the command key, a handler the desktop already has
    // counts as existing too.
    if (nom_valeur && ecrasement == Ecrasement::Refusee) {
        const bool existe = valeur_dans(*cles, cle, *nom_valeur).has_value() ||
                            (commande_zorv && commande_gestionnaire_zorv(ou).has_value());
        if (existe)
            return Ecriture::ValeurExistante;
    }
    // When the handler cannot be written, the store is left as it was.
    if (commande_zorv)
        if (auto ecrit = ecrire_gestionnaire_zorv(ou, donnee); !ecrit)
            return std::unexpected(ecrit.error());

    // A missing key is appended even when no value name is given; this is how add creates a bare
    // key.
    auto c = std::ranges::find_if(*cles, [&](const CleStockee& k) { return k.cle.meme_cle(cle); });
    if (c == cles->end()) {
        cles->push_back({cle, {}});
        c = std::prev(cles->end());
    }
    if (nom_valeur) {
        // An existing value keeps its stored name and spelling case; only its data is replaced.
        auto v = std::ranges::find_if(c->valeurs, [&](const ValeurStockee& val) {
            return egal_sans_casse(val.nom, *nom_valeur);
        });
        if (v == c->valeurs.end())
            c->valeurs.push_back({std::string(*nom_valeur), std::string(donnee)});
        else
            v->donnee = donnee;
    }
    // The lock is still held here and is released when verrou goes at return.
    if (auto ecrit = remplacer_fichier(ou.fichier(), texte_magasin(*cles), 0600); !ecrit)
        return std::unexpected(ecrit.error().texte());
    return Ecriture::Faite;
}

} // namespace ormelis::systeme
