#pragma once

// Registers the screens' panel components so their templates can be instantiated.
void RegisterScreenComponents();
