// The desktop's restore token for the remote desktop grant: kept between
// starts, so that a desktop that can remember a grant does not ask again.
// One file, $XDG_STATE_HOME/clickchain/portal-restore-token (by default under
// ~/.local/state), readable by its owner only.
#pragma once

#include <QString>

namespace platform::portal {

// The file's path; empty when neither XDG_STATE_HOME nor HOME is set.
QString RestoreTokenPath();

// The stored token; empty when there is none.
QString LoadRestoreToken();

// Replaces the stored token at once (a reader never sees half a token);
// false when it cannot be written.
bool StoreRestoreToken(const QString& token);

// Removes the stored token, if any.
void ForgetRestoreToken();

}  // namespace platform::portal
