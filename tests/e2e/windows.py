"""What a player meets besides the game's main window: its dialogs and message boxes, read
through the accessibility bus (AT-SPI) as a screen reader reads them."""

import pyatspi

from harness import is_title, wait_for


def walk(node):
    """Every accessible below node, node first."""
    try:
        yield node
        for child in node:
            if child is not None:
                yield from walk(child)
    except Exception:
        return


def application(pid):
    """The program with the process id on the accessibility bus, or None."""
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            pass
    return None


def other_window(app):
    """A shown window of the program other than the main window: a dialog or a message box."""
    try:
        for child in app:
            if child is not None and not is_title(child.name) and \
                    child.getState().contains(pyatspi.STATE_SHOWING):
                return child
    except Exception:
        pass
    return None


def shown_texts(node):
    """What the player reads in a window: its title, every name, every text's content, each
    with the role of the accessible that shows it."""
    texts = []
    for item in walk(node):
        try:
            if item.name:
                texts.append((item.getRoleName(), item.name))
            if item.getRole() in (pyatspi.ROLE_LABEL, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY):
                text = item.queryText()
                content = text.getText(0, text.characterCount)
                if content.strip() and content != item.name:
                    texts.append((item.getRoleName() + " text", content))
        except Exception:
            pass
    return texts


def focus(node):
    """Gives the accessible the keyboard focus, as Tab would, and waits until it has it."""
    if not node.getState().contains(pyatspi.STATE_FOCUSED):
        node.queryComponent().grabFocus()
    return wait_for(lambda: node.getState().contains(pyatspi.STATE_FOCUSED), 5)


def click(desktop, node):
    """A mouse click in the middle of the accessible, as the player clicks it."""
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    desktop.xdo("mousemove", "--sync", str(box.x + box.width // 2), str(box.y + box.height // 2))
    desktop.xdo("click", "1")
