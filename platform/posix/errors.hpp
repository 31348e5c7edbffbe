// The failure code of a POSIX error.
#pragma once

namespace tvx::posix {

// Failure code for an errno value of a failed open, read or write.
int code_for_errno(int err, bool writing);

}  // namespace tvx::posix
