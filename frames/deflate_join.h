// A whole raw deflate stream made the middle part of a longer one: its last
// block no longer final, and an empty stored block after it, so that the
// stream ends on a byte boundary and another stream's blocks may follow.
#pragma once

#include <vector>

namespace frames {

// Walks the blocks of `stream` to find where its last block starts and where
// it ends; throws std::runtime_error on a stream that is not valid deflate.
void makeJoinable(std::vector<unsigned char>& stream);

}  // namespace frames
