#include "screens/screen_components.h"

void RegisterScreenComponents() {}
