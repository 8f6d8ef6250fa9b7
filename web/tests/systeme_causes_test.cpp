// The causes a screen gives for a failure, said in French: the system's errno values, libcurl's
// codes and the browser's reasons for losing its page; the household's HTTP statuses keep their
// standard reason phrase. What the table does not know keeps its own text after a French sentence.
#include "systeme/causes.hpp"
#include "systeme/erreur_systeme.hpp"

#include <cerrno>
#include <csignal>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>

namespace ormelis::systeme {
namespace {

// Chooses the converter a case goes through: errno values, libcurl transfer codes, libcurl
// URL-parser codes, HTTP statuses, the browser's detach reason and its crash status. A failing row
// prints the source as its underlying integer, so the enumerator's position is the number to look
// for (Errno is 0, Plantage is 5).
enum class Source : unsigned char { Errno, Curl, AdresseCurl, Http, Detachement, Plantage };

// One row of the table. The test compares the converter's whole string with attendu, so every
// character, accents and trailing text included, must match.
struct Cas {
    Source source;
    // Errno, Curl, AdresseCurl and Http convert this value. Detachement ignores it. For Plantage
    // it is the optional errorCode.
    int code;
    // Empty for errno and HTTP rows, whose converters take no text.
    std::string_view brut; // the text the source gives with it, when it gives one
    std::string_view attendu;
};

// Hands each converter only what it takes: errno and HTTP get the code alone, both curl converters
// get the code and the raw text, and the detach reason gets the text alone.
std::string en_francais(const Cas& c) {
    switch (c.source) {
    case Source::Errno:
        return cause_errno(c.code);
    case Source::Curl:
        return cause_curl(c.code, c.brut);
    case Source::AdresseCurl:
        return cause_adresse_curl(c.code, c.brut);
    case Source::Http:
        return texte_statut_http(c.code);
    case Source::Detachement:
        return cause_detachement_navigateur(c.brut);
    // Zero stands for "no errorCode", so a crash status cannot be tested here with a real
    // errorCode of 0.
    case Source::Plantage:
        // The code is the errorCode that comes with the status, when there is one.
        return cause_plantage_navigateur(c.brut,
                                         c.code != 0 ? std::optional<int>(c.code) : std::nullopt);
    }
    // Reached only if source holds a value outside the enumerators. The empty string then fails
    // the comparison.
    return {};
}

// Covers the French wording of every known value and the fallback for unknown ones.
TEST(CausesEnFrancais, ErrnoCurlStatutsEtNavigateur) {
    // The unknown rows show the fallback for each source. Errno 4242 and ENOTRECOVERABLE give the
    // system's text in parentheses. Curl 9999 and CURLUE_LACKS_IDN keep libcurl's text. An
    // unrecognised detach reason follows "raison donnée par le navigateur : ". The crash status
    // match is case-sensitive, so "Crashed" falls back and its SIGSEGV errorCode is dropped. "oom"
    // with 133 shows a known status that gets no number appended.
    const Cas cas[] = {
        {Source::Errno, EACCES, "", "accès refusé"},
        {Source::Errno, EPERM, "", "opération non permise"},
        {Source::Errno, EROFS, "", "disque en lecture seule"},
        {Source::Errno, ENOSPC, "", "plus de place sur le disque"},
        {Source::Errno, EDQUOT, "", "quota de disque dépassé"},
        {Source::Errno, ENOENT, "", "fichier ou dossier introuvable"},
        {Source::Errno, EEXIST, "", "le fichier existe déjà"},
        {Source::Errno, EIO, "", "erreur de lecture ou d'écriture sur le disque"},
        {Source::Errno, ENAMETOOLONG, "", "nom de fichier trop long"},
        {Source::Errno, ELOOP, "", "trop de liens symboliques en chaîne"},
        {Source::Errno, EISDIR, "", "c'est un dossier, pas un fichier"},
        {Source::Errno, EFBIG, "", "fichier trop volumineux"},
        {Source::Errno, ECONNREFUSED, "", "connexion refusée"},
        // Unknown: the system's own words, after a French sentence.
        {Source::Errno, 4242, "", "erreur du système (Unknown error 4242)"},
        {Source::Errno, ENOTRECOVERABLE, "", "erreur du système (State not recoverable)"},

        {Source::Curl, CURLE_COULDNT_CONNECT,
         "Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't connect to server",
         "connexion refusée ou impossible"},
        {Source::Curl, CURLE_COULDNT_RESOLVE_HOST, "Could not resolve host: maison.invalid",
         "nom de la machine introuvable"},
        {Source::Curl, CURLE_COULDNT_RESOLVE_PROXY, "Could not resolve proxy: mandataire",
         "serveur mandataire introuvable"},
        {Source::Curl, CURLE_OPERATION_TIMEDOUT,
         "Operation timed out after 300000 milliseconds with 0 bytes received",
         "délai d'attente dépassé"},
        {Source::Curl, CURLE_SSL_CONNECT_ERROR, "OpenSSL SSL_connect: SSL_ERROR_SYSCALL",
         "échec de la connexion chiffrée (TLS)"},
        {Source::Curl, CURLE_PEER_FAILED_VERIFICATION,
         "SSL certificate problem: self-signed certificate",
         "certificat du serveur non reconnu (TLS)"},
        {Source::Curl, CURLE_WEIRD_SERVER_REPLY, "Unsupported HTTP version in response",
         "réponse malformée"},
        {Source::Curl, CURLE_RECV_ERROR,
         "Illegal or missing hexadecimal sequence in chunked-encoding",
         "réponse interrompue ou malformée"},
        {Source::Curl, CURLE_GOT_NOTHING, "Empty reply from server", "le serveur n'a rien répondu"},
        {Source::Curl, CURLE_PARTIAL_FILE, "transfer closed with 10 bytes remaining to read",
         "réponse tronquée"},
        {Source::Curl, CURLE_BAD_CONTENT_ENCODING, "Error while processing content unencoding",
         "réponse malformée (compression illisible)"},
        {Source::Curl, CURLE_OUT_OF_MEMORY, "Out of memory", "mémoire insuffisante"},
        {Source::Curl, 9999, "Unknown error", "erreur du client HTTP (Unknown error)"},

        {Source::AdresseCurl, CURLUE_BAD_SCHEME, "Bad scheme",
         "adresse sans http ni https valable"},
        {Source::AdresseCurl, CURLUE_NO_HOST, "No host part in the URL",
         "adresse sans nom de machine"},
        {Source::AdresseCurl, CURLUE_MALFORMED_INPUT, "Malformed input to a URL function",
         "adresse mal formée"},
        {Source::AdresseCurl, CURLUE_LACKS_IDN, "libcurl lacks IDN support",
         "adresse non valable (libcurl lacks IDN support)"},

        {Source::Http, 400, "", "HTTP 400 Bad Request"},
        {Source::Http, 404, "", "HTTP 404 Not Found"},
        {Source::Http, 409, "", "HTTP 409 Conflict"},
        {Source::Http, 413, "", "HTTP 413 Content Too Large"},
        {Source::Http, 429, "", "HTTP 429 Too Many Requests"},
        {Source::Http, 500, "", "HTTP 500 Internal Server Error"},
        {Source::Http, 502, "", "HTTP 502 Bad Gateway"},
        {Source::Http, 503, "", "HTTP 503 Service Unavailable"},
        {Source::Http, 504, "", "HTTP 504 Gateway Timeout"},
        {Source::Http, 302, "", "HTTP 302 Found"},
        {Source::Http, 499, "", "HTTP 499 <unknown status code>"},
        {Source::Http, 0, "", "HTTP 0 <unknown status code>"},

        {Source::Detachement, 0, "Render process gone.",
         "le processus qui affichait la page s'est arrêté"},
        {Source::Detachement, 0, "target_closed", "la page a été fermée"},
        {Source::Detachement, 0, "canceled_by_user",
         "le contrôle de la page a été annulé depuis le navigateur"},
        {Source::Detachement, 0, "Some new reason",
         "raison donnée par le navigateur : Some new reason"},
        {Source::Plantage, 0, "crashed", "le processus de la page a planté"},
        {Source::Plantage, 0, "killed", "le processus de la page a été tué"},
        {Source::Plantage, 0, "oom", "mémoire épuisée"},
        {Source::Plantage, 0, "abnormal", "le processus de la page s'est terminé anormalement"},
        {Source::Plantage, 0, "failed to launch", "le processus de la page n'a pas pu démarrer"},
        {Source::Plantage, 0, "", "état donné par le navigateur : "},
        {Source::Plantage, 0, "Crashed", "état donné par le navigateur : Crashed"},
        // With the errorCode: the signal that ended the process, or its exit code, by the status;
        // no code for a status that does not say what it means.
        {Source::Plantage, SIGSEGV, "crashed", "le processus de la page a planté, signal SIGSEGV"},
        {Source::Plantage, SIGTRAP, "crashed", "le processus de la page a planté, signal SIGTRAP"},
        {Source::Plantage, SIGKILL, "killed", "le processus de la page a été tué, signal SIGKILL"},
        {Source::Plantage, 99, "crashed", "le processus de la page a planté, signal 99"},
        {Source::Plantage, 3, "abnormal",
         "le processus de la page s'est terminé anormalement, code de sortie 3"},
        {Source::Plantage, 133, "oom", "mémoire épuisée"},
        {Source::Plantage, SIGSEGV, "Crashed", "état donné par le navigateur : Crashed"},
    };
    // The failure message carries the source number, code and raw text, so one bad row can be
    // found among the many.
    for (const Cas& c : cas)
        EXPECT_EQ(en_francais(c), c.attendu)
            << static_cast<int>(c.source) << " " << c.code << " " << c.brut;
}

// A failed call's cause for a screen leaves out the call's name, which standard error keeps with
// the system's own text.
TEST(CausesEnFrancais, LErreurSystemeGardeSonTexteBrutPourLaSortieDErreur) {
    // Built from the failing call's name and its errno.
    const ErreurSysteme e{"write", ENOSPC};
    // The screen text is the same table entry that cause_errno gives for ENOSPC.
    EXPECT_EQ(e.cause(), "plus de place sur le disque");
    // The call name, ": " and the system's own message, the form written to standard error.
    EXPECT_EQ(e.texte(), "write: No space left on device");
}

} // namespace
} // namespace ormelis::systeme
