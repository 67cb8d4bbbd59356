/*
 * Gives the fixed aspects as width over height, so 16:9 yields about 1.78; Auto and Custom yield
 * nullopt.
 */
#include "model/StyleEnums.h"

namespace ostrel {

std::optional<double> fixedRatio(OutputAspect aspect)
{
    switch (aspect) {
    case OutputAspect::R16_9: return 16.0 / 9.0;
    case OutputAspect::R4_5: return 0.8;
    case OutputAspect::R1_1: return 1.0;
    case OutputAspect::R9_16: return 0.5625;
    case OutputAspect::Auto:
    case OutputAspect::Custom: break;
    }
    return std::nullopt;
}

} // namespace ostrel
