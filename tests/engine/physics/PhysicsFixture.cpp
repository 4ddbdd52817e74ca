/*
 * Registers the physics tests' two helper components with the engine.
 */
#include "PhysicsFixture.h"

HW_REGISTER_COMPONENT(TriggerSpy);
HW_REGISTER_COMPONENT(Walker);
