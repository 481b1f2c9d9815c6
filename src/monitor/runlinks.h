#pragma once

namespace korvi {

// Links and receive state of one monitoring run.
class RunLinks
{
};

} // namespace korvi
