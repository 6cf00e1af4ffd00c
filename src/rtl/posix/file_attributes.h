// The extended attributes of a file, its access ACL among them, carried over
// to the new file that is to replace it, so that the replace changes no
// one's rights and drops no attribute.
#pragma once

#include <string>

namespace rtl {

// Gives the file open on `to` every extended attribute the file at `from`
// has, with the same value, and takes from it an access ACL that `from` has
// not (one inherited from the directory's default ACL). Returns 0, or the
// errno of the first attribute that could not be read or given; a file
// system without extended attributes has none to carry over. Attributes the
// caller may not even list (trusted.* for all but root) stay behind unseen.
int CopyExtendedAttributes(const std::string& from, int to);

}  // namespace rtl
