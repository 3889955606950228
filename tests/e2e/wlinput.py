"""A keyboard and a pointer of the test's own on a Wayland compositor (wlroots' virtual-keyboard and
virtual-pointer protocols, as sway offers them), spoken on the Wayland socket directly, so that
nothing beyond Python and libxkbcommon is needed.

The keyboard types through an XKB keymap of the layouts "us,ru", compiled by libxkbcommon as the
compositor compiles a real keyboard's: a Cyrillic letter is its key on the Russian layout, chosen by
the layout group, as a player's keyboard types it. Every key is stamped with the monotonic clock in
milliseconds, as a compositor stamps the keys of a real keyboard (libinput's event times), or with a
stamp given by the caller."""

import ctypes
import os
import socket
import struct
import time

# Linux input event codes (linux/input-event-codes.h).
KEY_ESC, KEY_BACKSPACE, KEY_ENTER, KEY_A = 1, 14, 28, 30
BTN_LEFT = 0x110
# XKB keycodes are evdev codes plus 8.
EVDEV_OFFSET = 8


def now_ms():
    """The monotonic clock in milliseconds, in the 32 bits that a Wayland key event carries."""
    return int(time.monotonic() * 1000) & 0xFFFFFFFF


class _Xkb:
    """The few libxkbcommon calls the keyboard needs."""

    class RuleNames(ctypes.Structure):
        _fields_ = [(name, ctypes.c_char_p) for name in ("rules", "model", "layout", "variant", "options")]

    def __init__(self):
        lib = ctypes.CDLL("libxkbcommon.so.0")
        lib.xkb_context_new.restype = ctypes.c_void_p
        lib.xkb_context_new.argtypes = [ctypes.c_int]
        lib.xkb_keymap_new_from_names.restype = ctypes.c_void_p
        lib.xkb_keymap_new_from_names.argtypes = [ctypes.c_void_p, ctypes.POINTER(self.RuleNames), ctypes.c_int]
        lib.xkb_keymap_get_as_string.restype = ctypes.c_void_p
        lib.xkb_keymap_get_as_string.argtypes = [ctypes.c_void_p, ctypes.c_int]
        for name in ("xkb_keymap_min_keycode", "xkb_keymap_max_keycode", "xkb_keymap_num_layouts"):
            getattr(lib, name).restype = ctypes.c_uint32
            getattr(lib, name).argtypes = [ctypes.c_void_p]
        lib.xkb_keymap_num_levels_for_key.restype = ctypes.c_uint32
        lib.xkb_keymap_num_levels_for_key.argtypes = [ctypes.c_void_p, ctypes.c_uint32, ctypes.c_uint32]
        lib.xkb_keymap_key_get_syms_by_level.restype = ctypes.c_int
        lib.xkb_keymap_key_get_syms_by_level.argtypes = [
            ctypes.c_void_p, ctypes.c_uint32, ctypes.c_uint32, ctypes.c_uint32,
            ctypes.POINTER(ctypes.POINTER(ctypes.c_uint32))]
        lib.xkb_keysym_to_utf32.restype = ctypes.c_uint32
        lib.xkb_keysym_to_utf32.argtypes = [ctypes.c_uint32]
        lib.xkb_keymap_mod_get_index.restype = ctypes.c_uint32
        lib.xkb_keymap_mod_get_index.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
        self.lib = lib

    def keymap(self, layout):
        """The keymap's text, each character's key (keycode, layout, level) and the modifier bits."""
        lib = self.lib
        context = lib.xkb_context_new(0)
        names = self.RuleNames(b"evdev", b"pc105", layout.encode(), b"", b"")
        keymap = lib.xkb_keymap_new_from_names(context, ctypes.byref(names), 0)
        if not keymap:
            raise RuntimeError(f"libxkbcommon cannot compile the layouts {layout!r}")
        text = ctypes.string_at(lib.xkb_keymap_get_as_string(keymap, 1))
        keys = {}
        for layout_index in range(lib.xkb_keymap_num_layouts(keymap)):
            for code in range(lib.xkb_keymap_min_keycode(keymap), lib.xkb_keymap_max_keycode(keymap) + 1):
                # Levels 1 and 2: the key alone and with Shift.
                for level in range(min(2, lib.xkb_keymap_num_levels_for_key(keymap, code, layout_index))):
                    syms = ctypes.POINTER(ctypes.c_uint32)()
                    if lib.xkb_keymap_key_get_syms_by_level(keymap, code, layout_index, level,
                                                            ctypes.byref(syms)) != 1:
                        continue
                    char = lib.xkb_keysym_to_utf32(syms[0])
                    if char >= 0x20 and chr(char) not in keys:
                        keys[chr(char)] = (code - EVDEV_OFFSET, layout_index, level)
        shift = 1 << lib.xkb_keymap_mod_get_index(keymap, b"Shift")
        control = 1 << lib.xkb_keymap_mod_get_index(keymap, b"Control")
        return text, keys, shift, control


class Connection:
    """One client connection: requests written as the wire protocol has them, events read as
    far as this client needs them (the registry's globals, sync callbacks, errors)."""

    def __init__(self, path):
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.socket.connect(path)
        self.next_id = 2  # 1 is the display
        self.globals = {}
        self.done = set()
        self.buffer = b""
        self.registry = self.new_id()
        self.send(1, 1, self.uint(self.registry))  # wl_display.get_registry
        self.roundtrip()

    def new_id(self):
        self.next_id += 1
        return self.next_id - 1

    @staticmethod
    def uint(*values):
        return struct.pack(f"<{len(values)}I", *values)

    @staticmethod
    def string(text):
        data = text.encode() + b"\0"
        return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)

    @staticmethod
    def fixed(value):
        return struct.pack("<i", int(round(value * 256)))

    def send(self, target, opcode, arguments=b"", fds=()):
        message = struct.pack("<II", target, (8 + len(arguments)) << 16 | opcode) + arguments
        ancillary = [(socket.SOL_SOCKET, socket.SCM_RIGHTS, struct.pack(f"<{len(fds)}i", *fds))] if fds else []
        self.socket.sendmsg([message], ancillary)

    def roundtrip(self, timeout=10):
        """Waits until the compositor has handled every request sent so far."""
        callback = self.new_id()
        self.send(1, 0, self.uint(callback))  # wl_display.sync
        self.socket.settimeout(timeout)
        while callback not in self.done:
            data, _, _, _ = self.socket.recvmsg(65536, socket.CMSG_SPACE(16 * 4))
            if not data:
                raise RuntimeError("the compositor closed the connection")
            self.buffer += data
            self._dispatch()

    def _dispatch(self):
        while len(self.buffer) >= 8:
            target, word = struct.unpack_from("<II", self.buffer)
            size, opcode = word >> 16, word & 0xFFFF
            if len(self.buffer) < size:
                return
            body = self.buffer[8:size]
            self.buffer = self.buffer[size:]
            if target == 1 and opcode == 0:  # wl_display.error
                obj, code, length = struct.unpack_from("<III", body)
                raise RuntimeError(f"Wayland error on object {obj}, code {code}: "
                                   f"{body[12:12 + length - 1].decode(errors='replace')}")
            if target == self.registry and opcode == 0:  # wl_registry.global
                name, length = struct.unpack_from("<II", body)
                interface = body[8:8 + length - 1].decode()
                version, = struct.unpack_from("<I", body, 8 + length + (-length % 4))
                self.globals[interface] = (name, version)
            elif opcode == 0 and target not in (1, self.registry):
                self.done.add(target)  # a wl_callback's done

    def bind(self, interface, version):
        if interface not in self.globals:
            raise RuntimeError(f"the compositor offers no {interface}")
        name, offered = self.globals[interface]
        new = self.new_id()
        self.send(self.registry, 0, self.uint(name) + self.string(interface) +
                  self.uint(min(version, offered), new))
        return new

    def close(self):
        self.socket.close()


class Keyboard:
    """A virtual keyboard on the compositor's seat, typing through the layouts "us,ru"."""

    def __init__(self, path, layout="us,ru"):
        self.wire = Connection(path)
        seat = self.wire.bind("wl_seat", 1)
        manager = self.wire.bind("zwp_virtual_keyboard_manager_v1", 1)
        self.id = self.wire.new_id()
        self.wire.send(manager, 0, self.wire.uint(seat, self.id))  # create_virtual_keyboard
        text, self.keys, self.shift, self.control = _Xkb().keymap(layout)
        data = text + b"\0"
        fd = os.memfd_create("lexiquester-keymap")
        os.write(fd, data)
        # keymap(format xkb_v1, fd, size): the fd goes beside the message, not in it.
        self.wire.send(self.id, 0, self.wire.uint(1, len(data)), fds=(fd,))
        os.close(fd)
        self.state = None  # (depressed, group) as last sent
        self.wire.roundtrip()

    def modifiers(self, depressed=0, group=0):
        if self.state != (depressed, group):
            self.state = (depressed, group)
            self.wire.send(self.id, 2, self.wire.uint(depressed, 0, 0, group))

    def key(self, code, pressed, stamp=None):
        self.wire.send(self.id, 1, self.wire.uint(now_ms() if stamp is None else stamp & 0xFFFFFFFF, code,
                                                  1 if pressed else 0))

    def tap(self, code, depressed=0, group=None, stamp=None):
        """One key pressed and released, with these modifiers held, in the layout group given or
        else the one in force."""
        if group is None:
            group = self.state[1] if self.state else 0
        self.modifiers(depressed, group)
        self.key(code, True, stamp)
        self.key(code, False, stamp)
        self.wire.roundtrip()

    def type(self, text, delay=0.02, stamp=None):
        """Types the text key by key, each key stamped now (or all with the given stamp)."""
        for char in text:
            if char not in self.keys:
                raise ValueError(f"the layouts have no key for {char!r}")
            code, group, level = self.keys[char]
            self.tap(code, self.shift if level else 0, group, stamp)
            if delay:
                time.sleep(delay)

    def press(self, code, ctrl=False, shift=False, stamp=None):
        depressed = (self.control if ctrl else 0) | (self.shift if shift else 0)
        self.tap(code, depressed, stamp=stamp)
        self.modifiers(0, self.state[1])
        self.wire.roundtrip()

    def enter(self, stamp=None):
        self.press(KEY_ENTER, stamp=stamp)

    def close(self):
        self.wire.close()


class Pointer:
    """A virtual pointer on the compositor's seat: absolute moves over the output, clicks and
    wheel notches."""

    def __init__(self, path, width, height):
        self.wire = Connection(path)
        seat = self.wire.bind("wl_seat", 1)
        manager = self.wire.bind("zwlr_virtual_pointer_manager_v1", 1)
        self.id = self.wire.new_id()
        self.wire.send(manager, 0, self.wire.uint(seat, self.id))  # create_virtual_pointer
        self.extent = (width, height)
        self.wire.roundtrip()

    def frame(self):
        self.wire.send(self.id, 4)
        self.wire.roundtrip()

    def move(self, x, y):
        self.wire.send(self.id, 1, self.wire.uint(now_ms(), int(x), int(y), *self.extent))  # motion_absolute
        self.frame()

    def click(self, x, y, button=BTN_LEFT):
        self.move(x, y)
        time.sleep(0.05)
        for state in (1, 0):
            self.wire.send(self.id, 2, self.wire.uint(now_ms(), button, state))  # button
            self.frame()
            time.sleep(0.03)

    def wheel(self, notches):
        """Wheel notches: positive turns toward the user (the content scrolls down)."""
        step = 1 if notches > 0 else -1
        for _ in range(abs(notches)):
            self.wire.send(self.id, 5, self.wire.uint(0))  # axis_source: wheel
            # axis_discrete(time, vertical, value, discrete)
            self.wire.send(self.id, 7, self.wire.uint(now_ms(), 0) + self.wire.fixed(15.0 * step) +
                           struct.pack("<i", step))
            self.frame()
            time.sleep(0.05)

    def close(self):
        self.wire.close()
