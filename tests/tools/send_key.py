#!/usr/bin/python3
"""Sends one key (press and release) to an X window with XSendEvent, stamped with a time of
the sender's choosing, as any client of the display may: the X server's time now plus
OFFSET milliseconds (negative: in the past), modulo 2^32.
Usage: send_key.py WINDOW KEYSYM OFFSET   (DISPLAY from the environment)
Prints the stamp sent and the server time it was taken from."""

import ctypes
import ctypes.util
import sys

x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")

KeyPress, KeyRelease, PropertyNotify = 2, 3, 28
KeyPressMask, KeyReleaseMask, PropertyChangeMask = 1 << 0, 1 << 1, 1 << 22
PropModeAppend = 2
XA_STRING = 31


class XKeyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("root", ctypes.c_ulong),
                ("subwindow", ctypes.c_ulong), ("time", ctypes.c_ulong), ("x", ctypes.c_int),
                ("y", ctypes.c_int), ("x_root", ctypes.c_int), ("y_root", ctypes.c_int),
                ("state", ctypes.c_uint), ("keycode", ctypes.c_uint), ("same_screen", ctypes.c_int)]


class XPropertyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("atom", ctypes.c_ulong),
                ("time", ctypes.c_ulong), ("state", ctypes.c_int)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xkey", XKeyEvent), ("xproperty", XPropertyEvent),
                ("pad", ctypes.c_long * 24)]


x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XCreateSimpleWindow.restype = ctypes.c_ulong
x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                    ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
x11.XWindowEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long, ctypes.POINTER(XEvent)]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]


def server_time(display, root):
    """The X server's time now: the stamp of a property change on a window of our own."""
    window = x11.XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0)
    x11.XSelectInput(display, window, PropertyChangeMask)
    atom = x11.XInternAtom(display, b"LEXIQUESTER_TIME", 0)
    x11.XChangeProperty(display, window, atom, XA_STRING, 8, PropModeAppend, b"", 0)
    event = XEvent()
    x11.XWindowEvent(display, window, PropertyChangeMask, ctypes.byref(event))
    return event.xproperty.time


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    target = int(sys.argv[1], 0)
    keysym = x11.XStringToKeysym(sys.argv[2].encode())
    offset = int(sys.argv[3])
    display = x11.XOpenDisplay(None)
    if not display or not keysym:
        print("send_key: no display, or no such key", file=sys.stderr)
        return 1
    root = x11.XDefaultRootWindow(display)
    now = server_time(display, root)
    stamp = (now + offset) % (1 << 32) or 1
    keycode = x11.XKeysymToKeycode(display, keysym)
    for kind, mask in ((KeyPress, KeyPressMask), (KeyRelease, KeyReleaseMask)):
        event = XEvent()
        event.xkey.type = kind
        event.xkey.display = display
        event.xkey.window = target
        event.xkey.root = root
        event.xkey.time = stamp
        event.xkey.keycode = keycode
        event.xkey.same_screen = 1
        x11.XSendEvent(display, target, 1, mask, ctypes.byref(event))
    x11.XSync(display, 0)
    x11.XCloseDisplay(display)
    print(f"stamp {stamp} (server time {now}, offset {offset:+d} ms)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
