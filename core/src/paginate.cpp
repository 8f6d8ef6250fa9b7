#include "paginate.hpp"

#include "util.hpp"

#include <cmath>
#include <utility>

namespace ormelis {

ConfigDecoupe apply_page_setup_overrides(ConfigDecoupe config, const CalibrageTable& calibrage) {
    config.font_size = calibrage.font_size;
    config.line_height_px = calibrage.line_height_px;
    config.padding_v = calibrage.padding_v;
    config.padding_h = calibrage.padding_h;
    config.designation_ratio = calibrage.designation_ratio;
    if (calibrage.font_family)
        config.font_family = *calibrage.font_family;
    if (calibrage.row_height_px)
        config.row_height_px = *calibrage.row_height_px;
    if (calibrage.table_width_px)
        config.table_width_px = *calibrage.table_width_px;
    if (calibrage.designation_cell_width_px)
        config.designation_cell_width_px = *calibrage.designation_cell_width_px;
    return config;
}

double hauteur_ligne(const Mesures& mesures, const ConfigDecoupe& calibrated,
                     const std::optional<std::string>& id, std::size_t index) {
    if (id) {
        if (auto it = mesures.rendues.find(*id); it != mesures.rendues.end())
            return it->second;
    }
    if (index < mesures.fantome.size() && mesures.fantome[index])
        return *mesures.fantome[index];
    if (calibrated.row_height_px > 0)
        return calibrated.row_height_px;
    return calibrated.line_height_px + 2 * calibrated.padding_v;
}

double Limites::of_chunk(std::size_t index) const {
    const double base = index == 0 && first_page_has_own_limit ? first : other;
    return index < abaissements.size() ? base - abaissements[index] : base;
}

double Limites::of_part(std::size_t chunk, std::size_t part) const {
    double base = other;
    // Without a limit of its own, the first sheet's room counts only where it is the larger (a
    // NaN never is).
    if (part == 0 && chunk == 0 && (first_page_has_own_limit || first > other))
        base = first;
    return chunk < abaissements.size() ? base - abaissements[chunk] : base;
}

Limites limites_de_coupe(const ConfigDecoupe& calibrated, const Mesures& mesures) {
    Limites l{calibrated.first_page_max_height, calibrated.other_pages_max_height,
              calibrated.first_page_has_own_limit, mesures.abaissements};
    if (mesures.budget) {
        l.first = min_ignoring_nan(l.first, mesures.budget->first_page_max_height);
        l.other = min_ignoring_nan(l.other, mesures.budget->other_pages_max_height);
    }
    return l;
}

std::vector<std::vector<std::size_t>> decouper(std::size_t count, const Limites& limites,
                                               const std::function<double(std::size_t)>& height,
                                               const std::function<bool(std::size_t)>& is_section,
                                               const Partageable& shareable) {
    std::vector<std::vector<std::size_t>> closed;
    if (count == 0) {
        closed.emplace_back();
        return closed;
    }
    std::vector<std::size_t> open;
    double used = 0;
    auto close = [&] {
        closed.push_back(std::move(open));
        open.clear();
    };
    // Moves the last `run` lines of the open chunk to a new one, closing the rest.
    auto carry = [&](std::size_t run) {
        std::vector<std::size_t> carried(open.end() - static_cast<std::ptrdiff_t>(run), open.end());
        open.resize(open.size() - run);
        close();
        open = std::move(carried);
        used = 0;
        for (std::size_t i : open)
            used += height(i);
    };
    for (std::size_t i = 0; i < count;) {
        const double h = height(i);
        // What the chunk holds before this line, summed in order from zero as the sharing of
        // the line's text sums it again: the room it leaves is the same to the last bit.
        const double avant = used;
        used += h;
        const double limite = limites.of_chunk(closed.size());
        // Equality fits; a NaN height never does (the comparison is false).
        if (limite >= used) {
            open.push_back(i++);
            continue;
        }
        if (open.empty()) {
            // A line higher than the page gets a chunk of its own, so the walk always moves on.
            open.push_back(i++);
            close();
            used = 0;
            continue;
        }
        std::size_t headings = 0;
        while (headings < open.size() && is_section(open[open.size() - 1 - headings]))
            ++headings;
        // Takes line i into the open chunk, above the headings, and closes it: the line goes on
        // over the sheets after it, from the room they leave it.
        const auto share_here = [&] {
            open.push_back(i++);
            close();
            used = 0;
        };
        // Headings never end a chunk that holds something else: the whole run of them moves on
        // with the line that follows, which is then tried again against the new chunk. Each move
        // closes a chunk holding at least one line, so the retries end. The next chunk's limit
        // may be lower than this one's: only as much of the run's end as fits there moves (the
        // last heading at least), so that no chunk of several lines ever exceeds its limit.
        if (headings > 0 && headings < open.size()) {
            const double next_limit = limites.of_chunk(closed.size() + 1);
            auto run_height = [&](std::size_t run) {
                double sum = 0;
                for (std::size_t k = open.size() - run; k < open.size(); ++k)
                    sum += height(open[k]);
                return sum;
            };
            auto fits_next = [&](std::size_t run) {
                double sum = 0;
                for (std::size_t k = open.size() - run; k < open.size(); ++k) {
                    sum += height(open[k]);
                    if (!(next_limit >= sum))
                        return false;
                }
                return true;
            };
            std::size_t run = headings;
            while (run > 1 && !fits_next(run))
                --run;
            // A line that would not stand whole under its headings on the next sheet either goes
            // on over sheets wherever it starts: it starts here, under them, when the room they
            // leave holds its first text lines, rather than leave this sheet's foot blank.
            if (!is_section(i) && shareable && !(next_limit >= run_height(run) + h) &&
                shareable(i, closed.size(), limite - avant)) {
                share_here();
                continue;
            }
            carry(run);
            continue;
        }
        // A chunk of headings only, and a line that goes on over the next sheets: the headings
        // stand above its first part, not alone at the foot of a sheet.
        if (headings == open.size() && !is_section(i) && shareable &&
            shareable(i, closed.size(), limite - avant)) {
            share_here();
            continue;
        }
        // A chunk of headings only: the last one still goes with its line.
        if (headings >= 2) {
            carry(1);
            continue;
        }
        close();
        open.push_back(i++);
        used = h;
    }
    if (!open.empty())
        close();
    return closed;
}

namespace {

bool est_titre(const donnees::FlatLine& line) {
    return line.type == "section";
}

std::vector<std::vector<std::size_t>> chunks_of(std::span<const donnees::FlatLine> lines,
                                                const ConfigDecoupe& config,
                                                const Mesures& mesures) {
    const ConfigDecoupe calibrated =
        mesures.calibrage ? apply_page_setup_overrides(config, *mesures.calibrage) : config;
    const Limites limites = limites_de_coupe(calibrated, mesures);
    // A line can go on over the next sheets when the page gave its text and that text goes to
    // more than one sheet from the room it has.
    const auto shareable = [&](std::size_t i, std::size_t k, double room) {
        const auto texte = mesures.textes.find(i);
        if (texte == mesures.textes.end() || est_titre(lines[i]))
            return false;
        const auto parties = partager_au_pied(texte->second, limites, k, room);
        return parties && parties->size() > 1;
    };
    return decouper(
        lines.size(), limites,
        [&](std::size_t i) { return hauteur_ligne(mesures, calibrated, lines[i].id, i); },
        [&](std::size_t i) { return est_titre(lines[i]); }, shareable);
}

} // namespace

std::vector<std::vector<donnees::FlatLine>>
paginate_measured(std::span<const donnees::FlatLine> lines, const ConfigDecoupe& config,
                  const Mesures& mesures) {
    const auto chunks = chunks_of(lines, config, mesures);
    std::vector<std::vector<donnees::FlatLine>> out;
    out.reserve(chunks.size());
    for (const auto& chunk : chunks) {
        auto& copies = out.emplace_back();
        copies.reserve(chunk.size());
        for (std::size_t i : chunk)
            copies.push_back(lines[i]);
    }
    return out;
}

std::expected<std::vector<ChunkRange>, Empechement>
partager_en_detail(const TexteDeLigne& texte, const std::function<double(std::size_t)>& limite) {
    const auto& h = texte.hauteurs;
    std::vector<ChunkRange> parties;
    for (std::size_t debut = 0; debut < h.size();) {
        const std::size_t feuille = parties.size();
        const double place = limite(feuille);
        if (feuille == 0 && !(place >= texte.autres))
            return std::unexpected(
                Empechement{Obstacle::AutresColonnes, feuille, place, texte.autres});
        double pris = texte.bords;
        std::size_t fin = debut;
        // Equality fits, as in the cut; a NaN never does.
        while (fin < h.size() && place >= pris + h[fin])
            pris += h[fin++];
        // Each sheet takes at least one text line, so the walk ends. A line that would fit alone
        // is kept out by the row's paddings and rules, not by its own height.
        if (fin == debut) {
            if (place >= h[debut])
                return std::unexpected(Empechement{Obstacle::Bords, feuille, place, h[debut]});
            return std::unexpected(Empechement{Obstacle::LigneDeTexte, feuille, place, h[debut]});
        }
        parties.push_back({debut, fin - debut});
        debut = fin;
    }
    return parties;
}

std::expected<std::vector<ChunkRange>, Obstacle>
partager(const TexteDeLigne& texte, const std::function<double(std::size_t)>& limite) {
    auto parties = partager_en_detail(texte, limite);
    if (!parties)
        return std::unexpected(parties.error().obstacle);
    return std::move(*parties);
}

std::expected<std::vector<ChunkRange>, Empechement>
partager_au_pied(const TexteDeLigne& texte, const Limites& limites, std::size_t k, double place) {
    const double de_plus = limites.of_part(k, 0) - limites.of_chunk(k);
    if (!(de_plus > 0))
        return partager_en_detail(texte, places_de_partage(limites, k, place));
    auto parties = partager_en_detail(texte, places_de_partage(limites, k, place + de_plus));
    const auto& h = texte.hauteurs;
    if (!parties || parties->size() != 1 || h.size() < 2)
        return parties;
    // All of it fits the first sheet's room, but no whole line stands over its chunk's limit: its
    // last text line goes on over the next sheet, the others stay on the first. Summed as the
    // sharing sums them, that room holds them exactly.
    double sans_la_derniere = texte.bords;
    for (std::size_t j = 0; j + 1 < h.size(); ++j)
        sans_la_derniere += h[j];
    return partager_en_detail(texte, places_de_partage(limites, k, sans_la_derniere));
}

std::function<double(std::size_t)> places_de_partage(const Limites& limites, std::size_t k,
                                                     double premiere) {
    return [&limites, k, premiere](std::size_t j) {
        return j == 0 ? premiere : limites.of_part(k, j);
    };
}

std::vector<Partage> paginate_parts(std::span<const donnees::FlatLine> lines,
                                    const ConfigDecoupe& config, const Mesures& mesures,
                                    std::span<const ChunkRange> morceaux) {
    std::vector<Partage> out;
    if (mesures.textes.empty())
        return out;
    const ConfigDecoupe calibrated =
        mesures.calibrage ? apply_page_setup_overrides(config, *mesures.calibrage) : config;
    const Limites limites = limites_de_coupe(calibrated, mesures);
    const auto hauteur = [&](std::size_t i) {
        return hauteur_ligne(mesures, calibrated, lines[i].id, i);
    };
    for (std::size_t k = 0; k < morceaux.size(); ++k) {
        // The cut gives a line taller than its limit a chunk of its own, or ends with it the
        // chunk of the headings that go with it.
        if (morceaux[k].count == 0 || morceaux[k].first + morceaux[k].count > lines.size())
            continue;
        const std::size_t i = morceaux[k].first + morceaux[k].count - 1;
        const auto texte = mesures.textes.find(i);
        if (texte == mesures.textes.end() || est_titre(lines[i]))
            continue;
        // The lines above it on its first sheet: the headings that go with it, and what stands
        // above them. Only a line that follows a heading, or starts its chunk, goes on over
        // sheets: any other chunk of several lines keeps within its limit.
        if (i > morceaux[k].first && !est_titre(lines[i - 1]))
            continue;
        double dessus = 0;
        for (std::size_t t = morceaux[k].first; t < i; ++t)
            dessus += hauteur(t);
        if (limites.of_chunk(k) >= dessus + hauteur(i))
            continue;
        auto parties = partager_au_pied(texte->second, limites, k, limites.of_chunk(k) - dessus);
        if (parties && parties->size() > 1)
            out.push_back({k, i, std::move(*parties), i - morceaux[k].first});
    }
    return out;
}

std::vector<ChunkRange> paginate_measured_ranges(std::span<const donnees::FlatLine> lines,
                                                 const ConfigDecoupe& config,
                                                 const Mesures& mesures) {
    // The walk takes the lines in order and moves only a chunk's tail on to the next one, so
    // every chunk is a run of consecutive lines.
    const auto chunks = chunks_of(lines, config, mesures);
    std::vector<ChunkRange> out;
    out.reserve(chunks.size());
    std::size_t next = 0;
    for (const auto& chunk : chunks) {
        out.push_back({next, chunk.size()});
        next += chunk.size();
    }
    return out;
}

} // namespace ormelis
