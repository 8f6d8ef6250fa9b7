/*
 * Measures resident memory from /proc, for this process or summed over a process group, and tunes
 * glibc's allocator. residente turns the page count of a statm file into bytes; memoire_du_groupe
 * walks /proc's numeric folders, keeps those whose stat names the group and adds up their resident
 * sizes.
 */
#include "systeme/memoire.hpp"

#include "systeme/fichier.hpp"

#include <charconv>
#include <filesystem>
#include <malloc.h>
#include <string>
#include <unistd.h>

namespace ormelis::systeme {

namespace {

// A file that cannot be read (a process that ended) reads as nothing.
std::string lire(const std::filesystem::path& chemin) {
    return lire_fichier(chemin).value_or("");
}

std::uint64_t taille_de_page() {
    const long t = ::sysconf(_SC_PAGESIZE);
    // 4096 is assumed when sysconf fails.
    return t > 0 ? static_cast<std::uint64_t>(t) : 4096;
}

template <class T>
std::optional<T> nombre(std::string_view t) {
    T v{};
    const auto [fin, erreur] = std::from_chars(t.data(), t.data() + t.size(), v);
    // Trailing characters after the digits are accepted: "123\n" gives 123, but nothing when the
    // text starts with no digit.
    if (erreur != std::errc() || fin == t.data())
        return std::nullopt;
    return v;
}

// The second field of /proc/<pid>/statm: resident pages.
std::optional<std::uint64_t> residente(const std::filesystem::path& dossier) {
    const auto statm = lire(dossier / "statm");
    // Fields are "size resident ...": "2500 1200 ..." with 4096-byte pages gives 1200 × 4096 =
    // 4915200 bytes.
    const auto blanc = statm.find(' ');
    if (blanc == std::string::npos)
        return std::nullopt;
    const auto pages = nombre<std::uint64_t>(std::string_view(statm).substr(blanc + 1));
    if (!pages)
        return std::nullopt;
    return *pages * taille_de_page();
}

} // namespace

std::uint64_t memoire_du_programme() {
    return residente("/proc/self").value_or(0);
}

std::optional<pid_t> groupe_dans_stat(std::string_view stat) {
    // The command in parentheses may itself hold spaces or ')', so the last ')' ends it.
    const auto parenthese = stat.rfind(')');
    if (parenthese == std::string_view::npos)
        return std::nullopt;
    // After the command: state, parent, group.
    std::string_view reste = stat.substr(parenthese + 1);
    // Rounds 0 and 1 skip state and parent; round 2 stops at the start of the group field.
    for (int champ = 0; champ < 3; ++champ) {
        const auto debut = reste.find_first_not_of(' ');
        if (debut == std::string_view::npos)
            return std::nullopt;
        reste.remove_prefix(debut);
        if (champ == 2)
            break;
        const auto fin = reste.find(' ');
        if (fin == std::string_view::npos)
            return std::nullopt;
        reste.remove_prefix(fin);
    }
    return nombre<pid_t>(reste.substr(0, reste.find(' ')));
}

std::uint64_t memoire_du_groupe(pid_t groupe) {
    std::uint64_t somme = 0;
    std::error_code erreur;
    // An iteration error ends the walk, returning what was summed so far.
    for (std::filesystem::directory_iterator it("/proc", erreur), fin; !erreur && it != fin;
         it.increment(erreur)) {
        const auto nom = it->path().filename().string();
        // Only numeric names are processes; "self" and other entries are skipped.
        if (nom.empty() || nom.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A process that ends meanwhile reads as nothing and counts for nothing.
        if (groupe_dans_stat(lire(it->path() / "stat")) != groupe)
            continue;
        somme += residente(it->path()).value_or(0);
    }
    return somme;
}

void regler_l_allocateur() {
    // A fixed threshold also stops the allocator from raising it, and the trim threshold with it.
    (void)::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    (void)::mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
    (void)::mallopt(M_ARENA_MAX, 2);
}

// Returns freed heap memory to the system; the result is ignored.
void rendre_la_memoire_liberee() {
    (void)::malloc_trim(0);
}

std::uint64_t memoire_physique() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    // 0 when the page count is unknown.
    return pages > 0 ? static_cast<std::uint64_t>(pages) * taille_de_page() : 0;
}

} // namespace ormelis::systeme
