/*
 * Groups errno values by cause in a single stateless switch; the caller's direction decides only
 * those that no group names.
 */
#include "errors.hpp"

#include <cerrno>

#include "failure.hpp"

namespace tvx::posix {

int code_for_errno(int err, bool writing)
{
    switch (err) {
    case ENOENT: return code::file_not_found;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL: return code::invalid_filename;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return code::access_denied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return code::disk_full;
    case ENOMEM: return code::out_of_memory;
    // EIO, for example, lands here: write_error if writing, otherwise read_error.
    default: return writing ? code::write_error : code::read_error;
    }
}

}  // namespace tvx::posix
