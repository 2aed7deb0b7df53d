// tessmap-fuzz: the command that runs the fuzz targets (fuzz/registry.hpp lists them; each has
// its file in fuzz/targets/).
//
//   tessmap-fuzz TARGET campaign OUT_DIR [SEEDS] [--seconds N] [--max-len N] [--timeout-ms N]
//                                [--stack-kib N] [--rng-seed N]
//   tessmap-fuzz TARGET reduce INPUT [OUTPUT] [--timeout-ms N] [--stack-kib N]
//   tessmap-fuzz TARGET run [FILE...] [SEEDS] [--stack-kib N]
//   tessmap-fuzz --list
//   SEEDS: [--seeds PATH]... [--seed-lines FILE]... [--target-seeds] [--written-seeds DIR]

#include <fmt/format.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fuzz/engine.hpp"
#include "fuzz/registry.hpp"

namespace fuzz {

namespace {

// Turns the command line into one call of the engine. The target is looked up first, then a single
// loop reads the options of every mode into one CampaignOptions, and the mode with its positional
// arguments picks run_campaign, reduce or run_inputs, whose result becomes the exit status.
// Command lines that don't parse end in usage(), which prints to stderr and gives 2, while seeds
// that can't be gathered give 1.
int usage() {
  std::string text =
      "usage: tessmap-fuzz TARGET campaign OUT_DIR [SEEDS] [--seconds N] [--max-len N] [--timeout-ms N]\n"
      "                           [--stack-kib N] [--rng-seed N]\n"
      "       tessmap-fuzz TARGET reduce INPUT [OUTPUT] [--timeout-ms N] [--stack-kib N]\n"
      "       tessmap-fuzz TARGET run [FILE...] [SEEDS] [--stack-kib N]\n"
      "       tessmap-fuzz --list\n"
      "SEEDS: [--seeds PATH]... [--seed-lines FILE]... [--target-seeds] [--written-seeds DIR]\n"
      "  --target-seeds adds the target's own, the ones campaigns start from; --written-seeds names\n"
      "  the directory that holds those a program writes (tessmap-fuzz-png-seeds DIR/png-seeds)\n"
      "targets:\n";
  // Names are padded to 14 columns so that the descriptions line up; a longer name only pushes its
  // own description right.
  for (const Target* t : registered_targets()) text += fmt::format("  {:<14}{}\n", t->name, t->description);
  std::fputs(text.c_str(), stderr);
  return 2;
}

// Accepts the text only when all of it is the number: "12" parses, while "12x", an empty string, a
// value too large for T, or "-1" for an unsigned T returns false.
template <class T>
bool parse_number(std::string_view text, T& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc{} && end == text.data() + text.size();
}

}  // namespace

}  // namespace fuzz

int main(int argc, char** argv) {
  using namespace fuzz;
  // Comes before the argument count check, since this form has no mode and would otherwise be
  // refused as too short.
  if (argc == 2 && std::string_view(argv[1]) == "--list") {
    // For fuzz/campaigns.sh, which runs every target unless told otherwise.
    for (const Target* t : registered_targets()) fmt::print("{}\n", t->name);
    return 0;
  }
  if (argc < 3) return usage();
  const Target* target = find_target(argv[1]);
  if (target == nullptr) return usage();
  std::string_view mode = argv[2];
  std::vector<std::filesystem::path> positional;
  CampaignOptions options;
  bool target_seeds = false;
  std::filesystem::path written_seeds;
  for (int i = 3; i < argc; ++i) {
    std::string_view arg = argv[i];
    // An option given last without its value matches no branch that needs one and falls through to
    // the "--" case, which prints the usage.
    bool has_value = i + 1 < argc;
    std::string_view value = has_value ? argv[i + 1] : "";
    bool ok = true;
    if (arg == "--seconds" && has_value) {
      ok = parse_number(value, options.seconds);
    } else if (arg == "--seeds" && has_value) {
      options.seeds.files.emplace_back(value);
    } else if (arg == "--seed-lines" && has_value) {
      options.seeds.lines.emplace_back(value);
    } else if (arg == "--target-seeds") {
      target_seeds = true;
      // Skips the step at the loop's end that passes over an option's value, since this option has
      // none.
      continue;
    } else if (arg == "--written-seeds" && has_value) {
      written_seeds = value;
    } else if (arg == "--max-len" && has_value) {
      ok = parse_number(value, options.max_len);
    } else if (arg == "--timeout-ms" && has_value) {
      ok = parse_number(value, options.limits.timeout_ms);
    } else if (arg == "--stack-kib" && has_value) {
      ok = parse_number(value, options.limits.stack_kib);
    } else if (arg == "--rng-seed" && has_value) {
      ok = parse_number(value, options.rng_seed);
    } else if (arg.starts_with("--")) {
      return usage();
    } else {
      positional.emplace_back(arg);
      continue;
    }
    if (!ok) return usage();
    ++i;
  }
  // Waits until all options are read, so --written-seeds may come after --target-seeds.
  if (target_seeds) {
    if (auto added = add_target_seeds(*target, written_seeds, options.seeds); !added) {
      fmt::print(stderr, "{}\n", added.error());
      return 1;
    }
  }
  if (mode == "campaign" && positional.size() == 1) {
    options.out_dir = positional[0];
    return run_campaign(*target, options);
  }
  if (mode == "reduce" && (positional.size() == 1 || positional.size() == 2)) {
    // Without an OUTPUT the result goes beside the input: icon.png gives icon.png.min.
    std::filesystem::path out =
        positional.size() == 2 ? positional[1] : std::filesystem::path(positional[0].string() + ".min");
    return reduce(*target, positional[0], out, options.limits);
  }
  // Takes any number of files, even none, as seeds alone may be what is run.
  if (mode == "run") return run_inputs(*target, positional, options.seeds, options.limits);
  return usage();
}
