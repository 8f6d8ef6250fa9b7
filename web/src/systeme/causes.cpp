/*
 * Turns raw failure codes into French phrases by looking them up in constant tables: errno values,
 * libcurl and URL parser codes, HTTP statuses, and the browser's detach reasons and crash
 * statuses. Each table is searched linearly on one member. A code missing from its table falls
 * back to a generic phrase with the raw text in parentheses, built by inconnue. HTTP statuses
 * instead get an English placeholder, and crash statuses a French label followed by the browser's
 * own word.
 */
#include "systeme/causes.hpp"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <curl/curl.h>
#include <iterator>

namespace ormelis::systeme {

namespace {

// A table entry keyed by a number: an errno value, a libcurl code, a URL parser code or an HTTP
// status.
struct Cause {
    int code;
    std::string_view texte;
};

// A table entry keyed by the exact text the browser sends, compared byte for byte, case and final
// period included.
struct CauseNommee {
    std::string_view nom;
    std::string_view texte;
};

// The errno values a file, a folder, a socket or a child process can meet here.
constexpr Cause causes_errno[] = {
    {EACCES, "accès refusé"},
    {EPERM, "opération non permise"},
    {EROFS, "disque en lecture seule"},
    {ENOSPC, "plus de place sur le disque"},
    {EDQUOT, "quota de disque dépassé"},
    {ENOENT, "fichier ou dossier introuvable"},
    {EEXIST, "le fichier existe déjà"},
    {EIO, "erreur de lecture ou d'écriture sur le disque"},
    {ENAMETOOLONG, "nom de fichier trop long"},
    {ELOOP, "trop de liens symboliques en chaîne"},
    {EISDIR, "c'est un dossier, pas un fichier"},
    {ENOTDIR, "un élément du chemin n'est pas un dossier"},
    {ENOTEMPTY, "le dossier n'est pas vide"},
    {EBUSY, "ressource occupée"},
    {ETXTBSY, "fichier en cours d'utilisation"},
    {EXDEV, "le fichier est sur un autre disque"},
    {EFBIG, "fichier trop volumineux"},
    {EMFILE, "trop de fichiers ouverts par le programme"},
    {ENFILE, "trop de fichiers ouverts sur la machine"},
    {ENOMEM, "mémoire insuffisante"},
    {EAGAIN, "ressource momentanément indisponible"},
    {EINVAL, "demande non valable"},
    {EBADF, "descripteur de fichier non valable"},
    {EPIPE, "le destinataire a fermé la communication"},
    {ENOEXEC, "ce fichier n'est pas un programme"},
    {E2BIG, "liste d'arguments trop longue"},
    {ECHILD, "aucun processus enfant"},
    {ESRCH, "processus introuvable"},
    {EADDRINUSE, "adresse déjà utilisée"},
    {EADDRNOTAVAIL, "adresse non disponible"},
    {ECONNREFUSED, "connexion refusée"},
    {ECONNRESET, "connexion interrompue par l'autre côté"},
    {ETIMEDOUT, "délai d'attente dépassé"},
    {ENETUNREACH, "réseau injoignable"},
    {EHOSTUNREACH, "machine injoignable"},
};

// The codes of libcurl that a request to the household can end with.
constexpr Cause causes_curl[] = {
    {CURLE_UNSUPPORTED_PROTOCOL, "protocole non pris en charge"},
    {CURLE_FAILED_INIT, "le client HTTP n'a pas pu démarrer"},
    {CURLE_URL_MALFORMAT, "adresse mal formée"},
    {CURLE_COULDNT_RESOLVE_PROXY, "serveur mandataire introuvable"},
    {CURLE_COULDNT_RESOLVE_HOST, "nom de la machine introuvable"},
    {CURLE_COULDNT_CONNECT, "connexion refusée ou impossible"},
    {CURLE_WEIRD_SERVER_REPLY, "réponse malformée"},
    {CURLE_HTTP2, "erreur du protocole HTTP/2"},
    {CURLE_PARTIAL_FILE, "réponse tronquée"},
    {CURLE_WRITE_ERROR, "réception interrompue par le programme"},
    {CURLE_READ_ERROR, "lecture de la requête impossible"},
    {CURLE_OUT_OF_MEMORY, "mémoire insuffisante"},
    {CURLE_OPERATION_TIMEDOUT, "délai d'attente dépassé"},
    {CURLE_RANGE_ERROR, "plage demandée refusée"},
    {CURLE_ABORTED_BY_CALLBACK, "échange interrompu par le programme"},
    {CURLE_TOO_MANY_REDIRECTS, "trop de redirections"},
    {CURLE_GOT_NOTHING, "le serveur n'a rien répondu"},
    {CURLE_SEND_ERROR, "envoi des données interrompu"},
    // Also a body cut short, or one whose chunks do not read.
    {CURLE_RECV_ERROR, "réponse interrompue ou malformée"},
    {CURLE_BAD_CONTENT_ENCODING, "réponse malformée (compression illisible)"},
    {CURLE_FILESIZE_EXCEEDED, "réponse trop volumineuse"},
    {CURLE_SEND_FAIL_REWIND, "envoi des données impossible à reprendre"},
    {CURLE_AGAIN, "connexion momentanément indisponible"},
    {CURLE_SSL_CONNECT_ERROR, "échec de la connexion chiffrée (TLS)"},
    {CURLE_SSL_ENGINE_NOTFOUND, "moteur de chiffrement introuvable"},
    {CURLE_SSL_ENGINE_SETFAILED, "moteur de chiffrement inutilisable"},
    {CURLE_SSL_CERTPROBLEM, "certificat du client illisible"},
    {CURLE_SSL_CIPHER, "chiffrement TLS non pris en charge"},
    {CURLE_PEER_FAILED_VERIFICATION, "certificat du serveur non reconnu (TLS)"},
    {CURLE_SSL_ENGINE_INITFAILED, "moteur de chiffrement non démarré"},
    {CURLE_SSL_CACERT_BADFILE, "certificats de confiance illisibles"},
    {CURLE_SSL_SHUTDOWN_FAILED, "fin de la connexion chiffrée (TLS) en échec"},
    {CURLE_SSL_CRL_BADFILE, "liste de révocation des certificats illisible"},
    {CURLE_SSL_ISSUER_ERROR, "émetteur du certificat du serveur non reconnu (TLS)"},
    {CURLE_SSL_PINNEDPUBKEYNOTMATCH, "clé du serveur différente de la clé attendue (TLS)"},
    {CURLE_SSL_INVALIDCERTSTATUS, "certificat du serveur révoqué ou d'état inconnu (TLS)"},
    {CURLE_SSL_CLIENTCERT, "le serveur demande un certificat de client (TLS)"},
    {CURLE_HTTP2_STREAM, "erreur du protocole HTTP/2"},
    {CURLE_HTTP3, "erreur du protocole HTTP/3"},
    {CURLE_QUIC_CONNECT_ERROR, "échec de la connexion QUIC"},
    {CURLE_PROXY, "échec de la connexion au serveur mandataire"},
    {CURLE_UNRECOVERABLE_POLL, "attente du réseau impossible"},
};

// The URL parser's codes that an origin from the environment can give.
constexpr Cause causes_adresse_curl[] = {
    {CURLUE_MALFORMED_INPUT, "adresse mal formée"},
    {CURLUE_BAD_PORT_NUMBER, "numéro de port non valable dans l'adresse"},
    {CURLUE_UNSUPPORTED_SCHEME, "adresse ni http ni https"},
    {CURLUE_BAD_SCHEME, "adresse sans http ni https valable"},
    {CURLUE_NO_SCHEME, "adresse sans http ni https"},
    {CURLUE_NO_HOST, "adresse sans nom de machine"},
    {CURLUE_BAD_HOSTNAME, "nom de machine non valable dans l'adresse"},
    {CURLUE_BAD_IPV6, "adresse IPv6 non valable"},
    {CURLUE_BAD_SLASHES, "barres obliques mal placées dans l'adresse"},
    {CURLUE_BAD_PATH, "chemin non valable dans l'adresse"},
    {CURLUE_OUT_OF_MEMORY, "mémoire insuffisante"},
};

// The registered HTTP statuses and their standard reason phrases, as the household's failures are
// told: the reason phrase is the protocol's own, not translated.
constexpr Cause statuts_http[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {102, "Processing"},
    {103, "Early Hints"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {207, "Multi-Status"},
    {208, "Already Reported"},
    {226, "IM Used"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Content Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Content"},
    {423, "Locked"},
    {424, "Failed Dependency"},
    {425, "Too Early"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"},
    {508, "Loop Detected"},
    {510, "Not Extended"},
    {511, "Network Authentication Required"},
};

// Inspector.detached's reasons.
constexpr CauseNommee detachements[] = {
    {"Render process gone.", "le processus qui affichait la page s'est arrêté"},
    {"target_closed", "la page a été fermée"},
    {"canceled_by_user", "le contrôle de la page a été annulé depuis le navigateur"},
};

// What Target.targetCrashed's errorCode is, by its status: the process's exit status as the
// browser read it, a signal for a process that a signal ended, an exit code for one that exited.
enum class CodeDeFin : unsigned char { Aucun, Signal, Sortie };

// A crash status as the browser sends it, its phrase, and whether the accompanying errorCode reads
// as a signal, an exit code or not at all.
struct Plantage {
    std::string_view nom;
    std::string_view texte;
    CodeDeFin code;
};

// Target.targetCrashed's statuses: how the page's process ended.
constexpr Plantage plantages[] = {
    {"crashed", "le processus de la page a planté", CodeDeFin::Signal},
    {"killed", "le processus de la page a été tué", CodeDeFin::Signal},
    {"abnormal", "le processus de la page s'est terminé anormalement", CodeDeFin::Sortie},
    {"oom", "mémoire épuisée", CodeDeFin::Aucun},
    {"killed by oom", "mémoire épuisée", CodeDeFin::Aucun},
    {"evicted for memory", "le processus de la page a été arrêté pour libérer de la mémoire",
     CodeDeFin::Aucun},
    {"failed to launch", "le processus de la page n'a pas pu démarrer", CodeDeFin::Aucun},
    {"integrity failure", "le processus de la page a échoué à un contrôle d'intégrité",
     CodeDeFin::Aucun},
    {"still running", "le processus de la page tourne encore", CodeDeFin::Aucun},
    {"normal", "le processus de la page s'est terminé", CodeDeFin::Aucun},
};

// Returns the text of the first entry whose `champ` equals `cle`, found by std::ranges::find with
// a member projection, so a duplicate key after the first never matches. N is deduced from the
// array reference, so only real arrays can be passed, and every entry type needs a `texte` member.
// The view points into a static table and stays valid for the whole run.
template <class Entree, class Cle, std::size_t N>
std::optional<std::string_view> chercher(const Entree (&table)[N], Cle Entree::*champ,
                                         const Cle& cle) {
    const auto it = std::ranges::find(table, cle, champ);
    if (it == std::end(table))
        return std::nullopt;
    return it->texte;
}

// For example, inconnue("adresse non valable", "x") gives "adresse non valable (x)".
std::string inconnue(std::string_view phrase, std::string_view brut) {
    return std::string(phrase) + " (" + std::string(brut) + ")";
}

} // namespace

// The table's phrase takes precedence over the system's own text for every errno it lists.
std::string cause_errno(int code) {
    if (auto texte = chercher(causes_errno, &Cause::code, code))
        return std::string(*texte);
    // strerror_r's GNU form returns the text, which may not be the buffer.
    char tampon[256];
    // The C library's description of the code is placed inside the parentheses after the generic
    // phrase.
    return inconnue("erreur du système", ::strerror_r(code, tampon, sizeof tampon));
}

// texte_curl is used only for a code the table lacks; a listed code ignores it and gives the
// table's phrase.
std::string cause_curl(int code, std::string_view texte_curl) {
    if (auto texte = chercher(causes_curl, &Cause::code, code))
        return std::string(*texte);
    return inconnue("erreur du client HTTP", texte_curl);
}

std::string cause_adresse_curl(int code, std::string_view texte_curl) {
    if (auto texte = chercher(causes_adresse_curl, &Cause::code, code))
        return std::string(*texte);
    // As in cause_curl, the parser's own text shows only for a code missing from the table.
    return inconnue("adresse non valable", texte_curl);
}

// Gives nullopt for any status not listed, including unassigned numbers between listed ones, such
// as 306 or 418.
std::optional<std::string_view> nom_statut_http(int statut) {
    return chercher(statuts_http, &Cause::code, statut);
}

std::string texte_statut_http(int statut) {
    const auto nom = nom_statut_http(statut);
    // For example, 404 gives "HTTP 404 Not Found" and 599 gives "HTTP 599 <unknown status code>".
    return "HTTP " + std::to_string(statut) + " " +
           (nom ? std::string(*nom) : std::string("<unknown status code>"));
}

std::string cause_detachement_navigateur(std::string_view raison) {
    if (auto texte = chercher(detachements, &CauseNommee::nom, raison))
        return std::string(*texte);
    // An unknown reason is shown verbatim after a French label, so a new browser wording still
    // reaches the user.
    return "raison donnée par le navigateur : " + std::string(raison);
}

std::string nom_signal(int signal) {
    // sigabbrev_np gives the abbreviation without its "SIG" prefix, or null for a number it does
    // not know. So 9 gives "SIGKILL", and an unknown signal shows as its decimal number.
    const char* nom = ::sigabbrev_np(signal);
    return nom != nullptr ? "SIG" + std::string(nom) : std::to_string(signal);
}

std::string cause_plantage_navigateur(std::string_view statut, std::optional<int> code) {
    // Searched directly rather than through chercher, because the entry's CodeDeFin is needed as
    // well as its text.
    const auto* it = std::ranges::find(plantages, statut, &Plantage::nom);
    if (it == std::end(plantages))
        return "état donné par le navigateur : " + std::string(statut);
    std::string cause(it->texte);
    // The code is appended only when the status says how to read it. "crashed" with 11 gives "le
    // processus de la page a planté, signal SIGSEGV", and "abnormal" with 1 ends in ", code de
    // sortie 1". For "oom", or for any status marked Aucun, a code is dropped.
    if (code && it->code == CodeDeFin::Signal)
        cause += ", signal " + nom_signal(*code);
    else if (code && it->code == CodeDeFin::Sortie)
        cause += ", code de sortie " + std::to_string(*code);
    return cause;
}

} // namespace ormelis::systeme
