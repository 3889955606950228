# Building a Debian package of the game (make package).
