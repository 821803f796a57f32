#include "plugin/train_state.h"

namespace velkor {

TrainState trainState;

}  // namespace velkor
