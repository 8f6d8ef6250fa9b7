#pragma once

#include <optional>
#include <string>
#include <string_view>

// Why something failed, in French, for the messages a screen shows: what the system, libcurl and
// the browser give are English texts or bare codes. The household's HTTP statuses keep their
// standard reason phrase, which its papers and the earlier screens show as it is. Each cause is a
// short noun phrase that fits inside a sentence ("… (accès refusé)"). What the table does not know
// keeps its own text after a French sentence, so that nothing is lost. Standard error may keep
// the raw texts.
namespace ormelis::systeme {

// An errno value: "plus de place sur le disque"; an unknown one "erreur du système (<the
// system's own text>)".
[[nodiscard]] std::string cause_errno(int code);

// A libcurl result code (CURLcode), with libcurl's own text for it (its error buffer, or
// curl_easy_strerror): "connexion refusée ou impossible"; an unknown code "erreur du client HTTP
// (<that text>)".
[[nodiscard]] std::string cause_curl(int code, std::string_view texte_curl);

// A libcurl URL parser's code (CURLUcode), with its own text, the same way: "adresse sans nom
// de machine"; an unknown one "adresse non valable (<that text>)".
[[nodiscard]] std::string cause_adresse_curl(int code, std::string_view texte_curl);

// The standard reason phrase of an HTTP status ("Not Found" for 404); nothing for a code without
// one.
[[nodiscard]] std::optional<std::string_view> nom_statut_http(int statut);

// How a failure status reads in the messages: "HTTP 404 Not Found"; a code without a phrase
// "HTTP 599 <unknown status code>".
[[nodiscard]] std::string texte_statut_http(int statut);

// Why the browser let the page go (the reason of DevTools' Inspector.detached, such as
// "Render process gone."): "le processus qui affichait la page s'est arrêté"; an unknown one
// "raison donnée par le navigateur : <that reason>".
[[nodiscard]] std::string cause_detachement_navigateur(std::string_view raison);

// How the page's process ended when it crashed (the status of DevTools' Target.targetCrashed,
// such as "crashed" or "oom"), with the errorCode that comes with it when the browser gives one:
// for a process a signal ended ("crashed", "killed") the signal, "le processus de la page a
// planté, signal SIGSEGV"; for one that exited ("abnormal") its exit code; only "oom" and
// "killed by oom" give "mémoire épuisée". An unknown status "état donné par le navigateur :
// <that status>", its code left out: nothing says what it means.
[[nodiscard]] std::string cause_plantage_navigateur(std::string_view statut,
                                                    std::optional<int> code = std::nullopt);

// A signal as the program's lines name it: "SIGSEGV"; one without a name, its number.
[[nodiscard]] std::string nom_signal(int signal);

} // namespace ormelis::systeme
