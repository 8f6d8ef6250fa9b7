#pragma once

// One input of the cut's fuzz target, shared by the fuzzer and by the test that replays the
// inputs it kept. The bytes choose a cutting configuration, the measurements of one pass (budget,
// calibration, the lowering of each sheet, phantom and rendered heights) and the lines, headings
// among them, with ids that may repeat or be missing. The cut must then hold every line once, in
// order, and give each chunk no more than its limit unless a line alone exceeds it; such a line,
// given a text of lines, is shared out between sheets whole, each part within its sheet's room.

#include "bytes.hpp"
#include "paginate.hpp"
#include "piece_data.hpp"
#include "verdict.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ormelis::fuzz {

namespace detail {

inline ConfigDecoupe cut_config(Bytes& in) {
    ConfigDecoupe config;
    config.first_page_max_height = in.pixels();
    config.other_pages_max_height = in.pixels();
    config.first_page_has_own_limit = in.flag();
    config.row_height_px = in.pixels();
    config.line_height_px = in.pixels();
    config.padding_v = in.pixels();
    return config;
}

inline Mesures measurements(Bytes& in) {
    Mesures mesures;
    if (in.flag())
        mesures.budget = Budget{in.pixels(), in.pixels()};
    if (in.flag()) {
        CalibrageTable calibrage;
        if (in.flag())
            calibrage.row_height_px = in.pixels();
        calibrage.line_height_px = in.pixels();
        calibrage.padding_v = in.pixels();
        mesures.calibrage = calibrage;
    }
    for (std::size_t n = in.byte() % 8; n > 0; --n)
        mesures.abaissements.push_back(in.pixels());
    return mesures;
}

// The lines, each with its position as its label, so that a copy shows where it came from.
inline std::vector<donnees::FlatLine> lines(Bytes& in, Mesures& mesures) {
    std::vector<donnees::FlatLine> out;
    while (!in.empty() && out.size() < 1000) {
        const std::uint8_t shape = in.byte();
        donnees::FlatLine line;
        line.type = (shape & 3) == 0 ? "section" : (shape & 3) == 1 ? "Section" : "line";
        line.label = std::to_string(out.size());
        // Few ids, so that they repeat; 0 is none.
        if (const int id = (shape >> 2) & 7; id != 0)
            line.id = "l" + std::to_string(id);
        mesures.fantome.push_back((shape & 0x20) != 0 ? std::optional(in.pixels()) : std::nullopt);
        if (line.id && (shape & 0x40) != 0)
            mesures.rendues[*line.id] = in.pixels();
        out.push_back(std::move(line));
    }
    return out;
}

// The lines taller than a sheet's room, or than what the headings just above them leave of it,
// given a text of lines as high as the calibrated line height (or 12 px), are shared out: every
// text line once, in order, each part within the room of its sheet, and only lines alone on their
// chunk or right under the headings that go with them, whose room the lines above them leave on
// its first sheet. Every other chunk of several lines keeps within its limit; a chunk of headings
// alone is never followed by a line that could have gone on under them, and headings never take a
// shared line to a new sheet when it could have started under them on the sheet before.
inline Verdict shared_lines(const std::vector<donnees::FlatLine>& lines,
                            const ConfigDecoupe& config, Mesures mesures, const Limites& limites) {
    const ConfigDecoupe calibrated =
        mesures.calibrage ? apply_page_setup_overrides(config, *mesures.calibrage) : config;
    const double pitch = calibrated.line_height_px >= 1 ? calibrated.line_height_px : 12;
    const double least = std::min(limites.first, limites.other);
    const auto height = [&](std::size_t i) {
        return hauteur_ligne(mesures, calibrated, lines[i].id, i);
    };
    const auto is_heading = [&](std::size_t i) { return lines[i].type == "section"; };
    double headings_above = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double h = height(i);
        const double above = headings_above;
        headings_above = is_heading(i) ? headings_above + h : 0;
        // Only a line taller than a sheet, or than what the headings above it leave, may be
        // shared out; a few hundred text lines at most, so that each input stays quick.
        if (!(h > pitch) || !(h > least - above) || h / pitch > 512)
            continue;
        TexteDeLigne text;
        text.bords = calibrated.padding_v >= 0 ? 2 * calibrated.padding_v : 0;
        for (double filled = 0; filled < h; filled += pitch)
            text.hauteurs.push_back(pitch);
        text.textes.resize(text.hauteurs.size());
        mesures.textes[i] = std::move(text);
    }
    const auto ranges = paginate_measured_ranges(lines, config, mesures);
    const auto parts = paginate_parts(lines, config, mesures, ranges);
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        const ChunkRange& r = ranges[k];
        if (r.count == 0 || (k > 0 && r.first != ranges[k - 1].first + ranges[k - 1].count))
            return "with texts, chunk " + std::to_string(k) + " is empty or out of order";
        double used = 0;
        bool headings_only = true;
        for (std::size_t i = r.first; i < r.first + r.count; ++i) {
            used += height(i);
            headings_only = headings_only && is_heading(i);
        }
        const bool shared =
            std::ranges::any_of(parts, [k](const Partage& p) { return p.morceau == k; });
        if (r.count > 1 && !shared && !(used <= limites.of_chunk(k)))
            return "with texts, chunk " + std::to_string(k) + " takes " + std::to_string(used) +
                   " px over its limit of " + std::to_string(limites.of_chunk(k));
        // A sheet that ends on a line, then headings above a shared line on the next: that line
        // could not start under them at the foot of the first sheet.
        const bool shared_after_headings =
            shared && r.count > 1 && is_heading(r.first + r.count - 2) && k > 0 &&
            !is_heading(ranges[k - 1].first + ranges[k - 1].count - 1);
        if (shared_after_headings) {
            bool only_headings = true;
            for (std::size_t i = r.first; i + 1 < r.first + r.count; ++i)
                only_headings = only_headings && is_heading(i);
            // Only headings that each stood within that sheet's limit when they came (a heading
            // that did not fit there moved on for itself) had the line tried under them there.
            double before = 0;
            bool stood = true;
            for (std::size_t i = ranges[k - 1].first; i + 1 < r.first + r.count; ++i) {
                before += height(i);
                stood = stood && before <= limites.of_chunk(k - 1);
            }
            const auto text = mesures.textes.find(r.first + r.count - 1);
            const double room = limites.of_chunk(k - 1) - before;
            const auto could = only_headings && stood && text != mesures.textes.end()
                                   ? partager_au_pied(text->second, limites, k - 1,
                                                      room - 1e-6 * std::max(1.0, std::abs(room)))
                                   : std::unexpected(Empechement{});
            if (could && could->size() > 1)
                return "the headings of chunk " + std::to_string(k) + " take line " +
                       std::to_string(r.first + r.count - 1) +
                       " to a new sheet, when it could start under them on the sheet before";
        }
        // Headings alone on their sheet: the line after them could not go on under them. Headings
        // over their sheet's limit by themselves were closed before the line was tried.
        const std::size_t next = r.first + r.count;
        if (!headings_only || next >= lines.size() || is_heading(next) ||
            !(used <= limites.of_chunk(k)))
            continue;
        const auto text = mesures.textes.find(next);
        if (text == mesures.textes.end())
            continue;
        // A little less room than the cut had, whose sums went in another order: a line that goes
        // on from less would have gone on from what the cut gave it.
        const double room = limites.of_chunk(k) - used;
        const auto could =
            partager_au_pied(text->second, limites, k, room - 1e-6 * std::max(1.0, std::abs(room)));
        if (could && could->size() > 1)
            return "the headings of chunk " + std::to_string(k) + " stand alone above line " +
                   std::to_string(next) + ", which could go on under them";
    }
    for (const Partage& p : parts) {
        const std::string name = "the shared line " + std::to_string(p.ligne);
        if (p.morceau >= ranges.size() ||
            ranges[p.morceau].first + ranges[p.morceau].count != p.ligne + 1 ||
            ranges[p.morceau].first + p.dessus != p.ligne)
            return name + " does not end its chunk, after the lines above it";
        if (p.dessus > 0 && lines[p.ligne - 1].type != "section")
            return name + " follows a line that is not a heading on its chunk";
        // The lines above it take their room on its first sheet.
        double above = 0;
        for (std::size_t t = ranges[p.morceau].first; t < p.ligne; ++t)
            above += hauteur_ligne(mesures, calibrated, lines[t].id, t);
        const TexteDeLigne& text = mesures.textes.at(p.ligne);
        std::size_t next = 0;
        for (std::size_t j = 0; j < p.parties.size(); ++j) {
            const ChunkRange& run = p.parties[j];
            if (run.first != next || run.count == 0)
                return name + " loses or repeats text lines at part " + std::to_string(j);
            double used = j == 0 ? above + text.bords : text.bords;
            for (std::size_t k = run.first; k < run.first + run.count; ++k)
                used += text.hauteurs[k];
            // Within a rounding of the sum taken in another order.
            const double room = limites.of_part(p.morceau, j);
            if (!(used <= room + 1e-6 * std::max(1.0, std::abs(room))))
                return name + " takes " + std::to_string(used) + " px on its sheet " +
                       std::to_string(j) + " of " + std::to_string(room);
            next += run.count;
        }
        if (next != text.hauteurs.size() || p.parties.size() < 2)
            return name + " is not shared out whole";
    }
    return std::nullopt;
}

} // namespace detail

inline Verdict paginate_input(std::string_view input) {
    Bytes in(input);
    const ConfigDecoupe config = detail::cut_config(in);
    Mesures mesures = detail::measurements(in);
    const std::vector<donnees::FlatLine> lines = detail::lines(in, mesures);

    const auto chunks = paginate_measured(lines, config, mesures);

    if (chunks.empty())
        return "no chunk at all";
    if (lines.empty())
        return chunks.size() == 1 && chunks[0].empty() ? Verdict()
                                                       : Verdict("no lines, not one empty chunk");

    const ConfigDecoupe calibrated =
        mesures.calibrage ? apply_page_setup_overrides(config, *mesures.calibrage) : config;
    const Limites limites = limites_de_coupe(calibrated, mesures);
    std::size_t next = 0;
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        const auto& chunk = chunks[k];
        if (chunk.empty())
            return "empty chunk " + std::to_string(k);
        double used = 0;
        for (const donnees::FlatLine& line : chunk) {
            if (next >= lines.size() || line.label != lines[next].label)
                return "chunk " + std::to_string(k) + " holds line " + line.label.value_or("?") +
                       " where line " + std::to_string(next) + " was due";
            used += hauteur_ligne(mesures, calibrated, line.id, next);
            ++next;
        }
        // Summed in order from zero, as the cut sums them: a chunk of several lines fits.
        if (chunk.size() > 1 && !(used <= limites.of_chunk(k)))
            return "chunk " + std::to_string(k) + " of " + std::to_string(chunk.size()) +
                   " lines takes " + std::to_string(used) + " px over its limit of " +
                   std::to_string(limites.of_chunk(k));
    }
    if (next != lines.size())
        return "lines lost: " + std::to_string(lines.size() - next);
    return detail::shared_lines(lines, config, mesures, limites);
}

} // namespace ormelis::fuzz
