/*
 * Child tokens share their parent's flag one way, and polling turns a set flag into an exception.
 */
#include "export/CancelToken.h"

#include "export/ExportError.h"

namespace ostrel {

CancelToken CancelToken::child() const
{
    CancelToken token;
    token.parent_ = flag_;
    return token;
}

void CancelToken::throwIfCancelled() const
{
    if (isCancelled())
        throw ExportCancelled();
}

} // namespace ostrel
