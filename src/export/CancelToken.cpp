#include "export/CancelToken.h"

#include "export/ExportError.h"

namespace ostrel {

void CancelToken::throwIfCancelled() const
{
    if (isCancelled())
        throw ExportCancelled();
}

} // namespace ostrel
