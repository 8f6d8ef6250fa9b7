/*
 * Prints the page to a PDF file through the DevTools protocol. It picks the folder, checks the
 * name, asks Page.printToPDF for a stream, reads that stream with IO.read until its eof flag,
 * decoding base64 chunks, closes it, and then replaces the file with all the bytes at once. When
 * the browser answered a call with an error, the failure sentence carries its text; any other
 * cause of failure is reported as a print that never finished.
 */
#include "vue/imprimer_pdf.hpp"

#include "systeme/dossiers_connus.hpp"
#include "systeme/fichier.hpp"
#include "systeme/texte.hpp"
#include "vue/messages.hpp"

#include <openssl/evp.h>
#include <vector>

namespace ormelis::vue {

namespace {

// One chunk of IO.read in base64; each chunk is padded on its own.
std::optional<std::string> decoder_base64(std::string_view texte) {
    // Base64 turns three bytes into four characters, so a chunk whose length is not a multiple of
    // 4 cannot be whole and is refused before decoding.
    if (texte.size() % 4 != 0)
        return std::nullopt;
    // Room for three bytes per group of four characters: 8 characters give 6 bytes, before the
    // padding is taken off.
    std::string octets(texte.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(octets.data()),
                                  reinterpret_cast<const unsigned char*>(texte.data()),
                                  static_cast<int>(texte.size()));
    if (n < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes.
    std::size_t remplissage = 0;
    // At most two '=' can pad a group: 8 characters ending in "==" decode to 6 bytes, 2 of them
    // padding, which leaves 4.
    for (auto it = texte.rbegin(); it != texte.rend() && *it == '=' && remplissage < 2; ++it)
        ++remplissage;
    octets.resize(static_cast<std::size_t>(n) - remplissage);
    return octets;
}

std::string echec(std::string_view detail) {
    return "l'impression a échoué (" + std::string(detail) + ")";
}

constexpr std::string_view jamais_terminee = "l'impression ne s'est jamais terminée";

} // namespace

// The first folder the system knows wins; none of them is checked for existence here.
std::optional<std::filesystem::path> dossier_des_pdf() {
    if (auto d = systeme::dossier_telechargements())
        return d;
    if (auto d = systeme::dossier_documents())
        return d;
    return systeme::dossier_profil();
}

asio::awaitable<std::expected<std::string, std::string>> imprimer_pdf(Navigateur& navigateur,
                                                                      std::string nom) {
    const auto dossier = dossier_des_pdf();
    if (!dossier)
        co_return std::unexpected("aucun dossier Téléchargements sur cette machine");
    // The name may come from the household: it must not lead the file anywhere else.
    if (!systeme::nom_de_fichier_sur(nom))
        co_return std::unexpected("l'impression n'a pas démarré : nom de fichier refusé");
    const auto chemin = *dossier / nom;

    json::Value p = json::Value::object();
    // A4 size in inches with no margins; preferCSSPageSize set to false keeps this size even when
    // the page's CSS asks for another.
    p["paperWidth"] = 8.27;
    p["paperHeight"] = 11.69;
    p["marginTop"] = 0;
    p["marginBottom"] = 0;
    p["marginLeft"] = 0;
    p["marginRight"] = 0;
    p["printBackground"] = true;
    p["preferCSSPageSize"] = false;
    // The browser keeps the PDF and answers with a stream handle, read below in chunks, instead of
    // putting the whole file into one message.
    p["transferMode"] = "ReturnAsStream";
    auto impression = co_await navigateur.appeler("Page.printToPDF", std::move(p));
    if (!impression) {
        // Only an error the browser answered with has text worth showing; any other cause means
        // the call got no answer.
        if (impression.error().cause == ErreurAppel::Cause::Protocole)
            co_return std::unexpected("l'impression n'a pas démarré : " + impression.error().texte);
        co_return std::unexpected(std::string(jamais_terminee));
    }
    const auto poignee = messages::texte(*impression, "stream");
    if (poignee.empty())
        co_return std::unexpected(echec("aucun flux rendu par le navigateur"));

    std::string pdf;
    for (bool fini = false; !fini;) {
        json::Value l = json::Value::object();
        l["handle"] = poignee;
        // Asks for up to 1 << 20 = 1,048,576 bytes per read; the browser may send fewer, and the
        // loop goes on until eof is true.
        l["size"] = 1 << 20;
        auto morceau = co_await navigateur.appeler("IO.read", std::move(l));
        if (!morceau) {
            if (morceau.error().cause == ErreurAppel::Cause::Protocole)
                co_return std::unexpected(echec(morceau.error().texte));
            co_return std::unexpected(std::string(jamais_terminee));
        }
        const auto* donnees = messages::membre(*morceau, "data");
        const auto* eof = messages::membre(*morceau, "eof");
        const auto* base64 = messages::membre(*morceau, "base64Encoded");
        // data and eof must both be there with the right kinds; base64Encoded may be missing, and
        // the data is then taken as plain text.
        if (donnees == nullptr || !donnees->is_string() || eof == nullptr || !eof->is_boolean())
            co_return std::unexpected(echec("flux illisible"));
        if (base64 != nullptr && base64->is_boolean() && base64->get<bool>()) {
            auto octets = decoder_base64(donnees->get<std::string>());
            if (!octets)
                co_return std::unexpected(echec("flux illisible"));
            pdf += *octets;
        } else {
            pdf += donnees->get<std::string>();
        }
        // The chunk that comes with eof true is appended before the loop ends, so the last bytes
        // are kept.
        fini = eof->get<bool>();
    }
    json::Value c = json::Value::object();
    c["handle"] = poignee;
    // Sent without waiting for an answer: every byte has been read already, and envoyer only logs
    // an error the browser answers with.
    navigateur.envoyer("IO.close", c);

    // The file is written only once the whole stream has been read, so a failure during the reads
    // leaves any existing file as it was.
    if (auto ecrit = systeme::remplacer_fichier(chemin, pdf); !ecrit)
        co_return std::unexpected(echec(ecrit.error().cause()));
    co_return chemin.string();
}

} // namespace ormelis::vue
