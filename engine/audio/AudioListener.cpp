/*
 * Only registers the component; AudioSystem reads its transform to place OpenAL's listener.
 */
#include "engine/audio/AudioListener.h"

namespace engine {
HW_REGISTER_COMPONENT(AudioListener);
}  // namespace engine
