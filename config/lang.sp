// Texts shown to the player, by key (English).

window_title "Quillent"

err_cannot_create_direct3d9 "The graphics system could not be started. Check that OpenGL 3.3 is available."
err_cannot_create_main_window "The main window could not be created."
err_cannot_create_direct3ddevice "No graphics device could be created for the main window."
