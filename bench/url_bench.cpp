// URL parsing speed over the web-platform-tests inputs and over realistic https addresses; the
// counters give URLs parsed per second and input bytes per second.
#include "logique/url/url.h"

#include <benchmark/benchmark.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

// One input to parse; an empty base means the input is parsed on its own, as an absolute address.
struct Cas {
    std::string entree;
    std::optional<logique::Url> base;
};

std::vector<Cas> lire_wpt() {
    std::ifstream fichier(std::string(DONNEES_TEST) + "/wpt/urltestdata.json", std::ios::binary);
    // With exceptions turned off, a missing or malformed file gives a discarded value, which is
    // not an array, so the list comes back empty and analyser_tout reports the error.
    const auto donnees = nlohmann::json::parse(fichier, nullptr, false);
    std::vector<Cas> cas;
    if (!donnees.is_array()) {
        return cas;
    }
    for (const auto& entree : donnees) {
        // The test array mixes plain strings, used as remarks, with the case objects.
        if (!entree.is_object()) {
            continue;
        }
        Cas c{entree.at("input").get<std::string>(), std::nullopt};
        if (!entree.at("base").is_null()) {
            auto base = logique::analyser_url(entree.at("base").get<std::string>());
            // The parser takes a base already parsed, so a case whose base is refused cannot be
            // run and stays out of the counts.
            if (!base) {
                continue;
            }
            c.base = std::move(*base);
        }
        cas.push_back(std::move(c));
    }
    return cas;
}

std::vector<Cas> lire_realistes() {
    std::ifstream fichier(std::string(DONNEES_TEST) + "/urls/realistic.txt", std::ios::binary);
    std::vector<Cas> cas;
    for (std::string ligne; std::getline(fichier, ligne);) {
        if (!ligne.empty()) {
            // Moving from the line is fine: getline clears the string before it fills it again.
            cas.push_back({std::move(ligne), std::nullopt});
        }
    }
    return cas;
}

void analyser_tout(benchmark::State& etat, const std::vector<Cas>& cas) {
    if (cas.empty()) {
        etat.SkipWithError("données de test introuvables");
        return;
    }
    // Summed before the timed loop; base addresses are not included.
    std::size_t octets = 0;
    for (const auto& c : cas) {
        octets += c.entree.size();
    }
    for (auto _ : etat) {
        for (const auto& c : cas) {
            // The base is passed by pointer into the list, so no copy of it is timed. Inputs the
            // parser refuses count as URLs too.
            auto url = logique::analyser_url(c.entree, c.base ? &*c.base : nullptr);
            benchmark::DoNotOptimize(url);
        }
    }
    // kIsRate divides by the elapsed time: 10 rounds over 500 cases in 2 seconds show as 2500
    // urls/s.
    const auto tours = static_cast<double>(etat.iterations());
    etat.counters["urls/s"] =
        benchmark::Counter(tours * static_cast<double>(cas.size()), benchmark::Counter::kIsRate);
    etat.counters["octets/s"] =
        benchmark::Counter(tours * static_cast<double>(octets), benchmark::Counter::kIsRate);
}

void BM_AnalyseWpt(benchmark::State& etat) {
    // The library may call this function several times while it settles the iteration count;
    // static keeps the file from being read again.
    static const auto cas = lire_wpt();
    analyser_tout(etat, cas);
}
BENCHMARK(BM_AnalyseWpt)->Unit(benchmark::kMillisecond);

void BM_AnalyseRealiste(benchmark::State& etat) {
    static const auto cas = lire_realistes();
    analyser_tout(etat, cas);
}
BENCHMARK(BM_AnalyseRealiste)->Unit(benchmark::kMillisecond);

// Parse, then serialise: what a navigation decision costs per address.
void BM_AnalyseEtSerialiseRealiste(benchmark::State& etat) {
    static const auto cas = lire_realistes();
    for (auto _ : etat) {
        for (const auto& c : cas) {
            const auto url = logique::analyser_url(c.entree);
            // A refused address costs its parse only, yet still counts in urls/s below.
            if (url) {
                auto href = logique::serialiser_url(*url);
                benchmark::DoNotOptimize(href);
            }
        }
    }
    etat.counters["urls/s"] =
        benchmark::Counter(static_cast<double>(etat.iterations()) * static_cast<double>(cas.size()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AnalyseEtSerialiseRealiste)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
