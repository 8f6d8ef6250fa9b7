#pragma once

#include "demarrage/renvois.hpp"
#include "systeme/executer_reg.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// zorv:// links on the command line: ours start the editor, the others go to the program of the
// platform that the registry names for their host.
namespace ormelis::demarrage {

// Starts a program with the link as its one argument, and forgets it; `chaine` is what it gets
// in the variable below.
using LanceurProgramme = std::function<void(const std::string& programme, const std::string& lien,
                                            const std::string& chaine)>;

// The variable that a hand-off sets in the environment of the program it starts: the chain of
// links handed on so far, this one last, each percent-encoded, separated by blanks. A launcher
// script in front of this program brings the chain back here, with the link it was given or
// another one; two launchers that pass links to each other bring them round and round.
inline constexpr const char* variable_lien_transmis = "ORMELIS_LIEN_TRANSMIS";

// Whether `lien` is one of the links of `chaine` (the variable's text).
[[nodiscard]] bool dans_la_chaine(std::string_view chaine, std::string_view lien);

// `chaine` with `lien` added last.
[[nodiscard]] std::string chaine_avec(std::string_view chaine, std::string_view lien);

// The real one: a detached child, no shell, its environment ours with the chain in the variable;
// a failure to start is not reported.
void lancer_programme(const std::string& programme, const std::string& lien,
                      const std::string& chaine);

// Whether a program named by the registry is this very program (the real one:
// systeme::est_ce_programme).
using CeProgramme = std::function<bool(const std::string& programme)>;

// The host of a zorv:// link (the scheme is case-sensitive): the text after "zorv://" up to the
// first "/", "?" or "#". Nothing when the text is not such a link.
[[nodiscard]] std::optional<std::string_view> hote_zorv(std::string_view candidat);

// "HKCU\Software\Zorvane\apps\" followed by the host, unchanged.
[[nodiscard]] std::string cle_application(std::string_view hote);

// The program named by reg's output: the text after "REG_SZ" on the first line holding it (up to
// a second "REG_SZ"), trimmed. Empty when there is none.
[[nodiscard]] std::string programme_de_sortie_reg(std::string_view sortie);

enum class Routage {
    Editeur, // not a link for another program: start-up goes on
    Fin,     // the link was someone else's: the process ends with exit code 0
};

// What the link candidate (the first argument after the program's path) makes of this process.
// A link is never handed to this program itself: it would hand it on again, for ever. Nor is a
// link of the chain this process was started with (`chaine`, the variable above): it has been
// handed on once already, and the programs it went to brought it back here, through scripts of
// their own. Nor is any link once `compter` refuses it: launchers that hand each other new links
// make no chain, and the bound on hand-offs is all that stops them (renvois.hpp). Each ends the
// process with one "[ormelis]" line on standard error. A link handed on takes the chain with it,
// itself added.
[[nodiscard]] Routage router_lien(const std::optional<std::string>& candidat,
                                  const systeme::ExecuteurReg& executer,
                                  const LanceurProgramme& lancer, const CeProgramme& ce_programme,
                                  const CompteurRenvois& compter, std::string_view chaine = {});

} // namespace ormelis::demarrage
