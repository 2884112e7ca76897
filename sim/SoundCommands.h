#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kivo {

class Simulator;

// `expect stream playing [RATE CHANNELS]`: a wave-out stream plays now (samples flowing, none of
// its runs ended), in that format when given, and its latest played buffer is heard above
// silence (the stream's and the output's volumes counted). `expect stream silent`: no stream is
// heard now, whether none plays, it plays zeros or the output is muted. `words` is the whole line.
std::optional<std::string> expect_stream(Simulator&, const std::vector<std::string>& words);

} // namespace kivo
