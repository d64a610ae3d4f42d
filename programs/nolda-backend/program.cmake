# The engine program the desktop host starts.
nolda_program(nolda-backend SOURCES main.cpp DEPS nolda_app)
