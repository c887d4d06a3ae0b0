"""The installer as a Linux screen reader meets it: from another process,
through AT-SPI. Finds the window, reads every page's tree (roles, names,
states), checks what must be there, and goes through a whole installation
with the accessibility actions alone: Toggle on a check box, Press on the
buttons, as a screen reader user does. Prints what it read of each page.

Run on the session bus the program uses, with the accessibility bus up.
Usage: screen_reader.py  (exit code 0 when everything was as expected)
"""

import sys
import time

import pyatspi

LIMIT = 60  # seconds for anything to happen


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def poll(predicate, what, limit=LIMIT):
    deadline = time.monotonic() + limit
    while True:
        try:
            value = predicate()
        except Exception:  # the tree changes while it is read
            value = None
        if value:
            return value
        if time.monotonic() > deadline:
            fail("timed out waiting for " + what)
        time.sleep(0.1)


def find_window():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None:
            continue
        for window in app:
            if window is not None and window.name == "Fenwix Installer":
                return window
    return None


def states(node):
    return node.getState()


def shown(node):
    state = states(node)
    return state.contains(pyatspi.STATE_VISIBLE) and state.contains(pyatspi.STATE_SHOWING)


def walk(node, depth=0):
    """The shown elements below node, depth first: (depth, node)."""
    for child in node:
        if child is None or not shown(child):
            continue
        yield depth, child
        yield from walk(child, depth + 1)


def describe(node):
    state = states(node)
    words = [node.getRoleName(), '"%s"' % node.name]
    if node.description:
        words.append("(%s)" % node.description)
    if not state.contains(pyatspi.STATE_SENSITIVE):
        words.append("unavailable")
    if state.contains(pyatspi.STATE_CHECKABLE) or node.getRole() == pyatspi.ROLE_CHECK_BOX:
        words.append("checked" if state.contains(pyatspi.STATE_CHECKED) else "not checked")
    if state.contains(pyatspi.STATE_SELECTED):
        words.append("selected")
    if state.contains(pyatspi.STATE_FOCUSED):
        words.append("focused")
    if node.getRole() == pyatspi.ROLE_PROGRESS_BAR:
        words.append("%d%%" % node.queryValue().currentValue)
    if node.getRole() == pyatspi.ROLE_TEXT:
        text = node.queryText()
        words.append("text: " + text.getText(0, text.characterCount))
    return " ".join(words)


def read_page(window, title):
    print("== " + title)
    nodes = list(walk(window))
    for depth, node in nodes:
        print("  " * depth + describe(node))
    unnamed = [describe(node) for _, node in nodes if not node.name]
    if unnamed:
        fail("elements without a name on %s: %s" % (title, unnamed))
    return [node for _, node in nodes]


def element(window, role, name):
    for _, node in walk(window):
        if node.getRole() == role and node.name == name:
            return node
    return None


def need(window, role, name):
    return poll(lambda: element(window, role, name), "%s %r" % (role, name), 20)


def enabled(node):
    return states(node).contains(pyatspi.STATE_SENSITIVE) and states(node).contains(pyatspi.STATE_ENABLED)


def act(node, action):
    actions = node.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    if action not in names:
        fail("%s has no action %s (it has %s)" % (describe(node), action, names))
    actions.doAction(names.index(action))


def current_step(window):
    steps = element(window, pyatspi.ROLE_LIST, "Steps")
    for step in steps or []:
        if step is not None and states(step).contains(pyatspi.STATE_SELECTED):
            return step.name
    return None


def on_page(window, step, title):
    """Waits for the page: the step list's selection and the page's group."""
    poll(lambda: current_step(window) == step and element(window, pyatspi.ROLE_PANEL, title),
         "the %s page" % title)


def main():
    window = poll(find_window, "the window over AT-SPI")
    button = pyatspi.ROLE_PUSH_BUTTON
    box = pyatspi.ROLE_CHECK_BOX

    for name in ("Minimize", "Maximize", "Close"):
        need(window, button, name)

    # Welcome: the options, Back unavailable and dead, Next the default button.
    on_page(window, "Welcome", "Welcome")
    back = need(window, button, "Back")
    if enabled(back):
        fail("Back is reported available on the Welcome page")
    act(back, "Press")
    start_menu = need(window, box, "Add Fenwix to Start Menu")
    if not states(start_menu).contains(pyatspi.STATE_CHECKED):
        fail("the Start Menu option does not start checked")
    act(start_menu, "Toggle")
    poll(lambda: not states(start_menu).contains(pyatspi.STATE_CHECKED), "the Start Menu option to clear")
    read_page(window, "Welcome")
    if current_step(window) != "Welcome":
        fail("pressing the unavailable Back left the Welcome page")
    act(need(window, button, "Next"), "Press")

    # Location: the folder field, named by its label, holds the folder.
    on_page(window, "Location", "Location")
    field = need(window, pyatspi.ROLE_TEXT, "Installation Folder")
    text = field.queryText()
    if not text.getText(0, text.characterCount).endswith("Fenwix"):
        fail("the folder field reads " + describe(field))
    need(window, button, "Browse...")
    need(window, button, "Reset to Default")
    read_page(window, "Location")
    act(need(window, button, "Next"), "Press")

    # Preview: the rows as label and value; the figures once they are known.
    on_page(window, "Preview", "Preview")
    need(window, pyatspi.ROLE_LABEL, "Add Fenwix to Start Menu: No")
    poll(lambda: any(node.name.startswith("Total: ") and not node.name.endswith("Calculating...")
                     and node.name != "Total: Unknown"
                     for _, node in walk(window)), "the total size")
    read_page(window, "Preview")
    act(need(window, button, "Install"), "Press")

    # Installation: the bar and the status lines; Next unavailable until the end.
    on_page(window, "Installation", "Installation")
    need(window, pyatspi.ROLE_PROGRESS_BAR, "Installation progress")
    need(window, pyatspi.ROLE_LIST, "Installation status")
    next_button = need(window, button, "Next")
    poll(lambda: enabled(next_button), "Next to become available after the installation")
    # The way on takes the focus from the status list when it opens.
    poll(lambda: states(next_button).contains(pyatspi.STATE_FOCUSED), "Next to take the focus", 10)
    read_page(window, "Installation")
    lines = [node.name for node in element(window, pyatspi.ROLE_LIST, "Installation status") or []
             if node is not None]
    if not any(line.startswith("Installation complete") for line in lines):
        fail("the status list does not read the end of the installation: %s" % lines)
    bar = element(window, pyatspi.ROLE_PROGRESS_BAR, "Installation progress")
    if bar.queryValue().currentValue != 100:
        fail("the progress bar reads %s at the end" % bar.queryValue().currentValue)
    act(next_button, "Press")

    # Finished: the outcome and the launch option; Finish ends the program.
    on_page(window, "Finish", "Finished")
    need(window, pyatspi.ROLE_LABEL, "Fenwix was installed successfully on your system.")
    launch = need(window, box, "Launch Fenwix")
    if not states(launch).contains(pyatspi.STATE_CHECKED):
        fail("Launch Fenwix does not start checked")
    read_page(window, "Finished")
    act(need(window, button, "Finish"), "Press")
    print("read and installed through AT-SPI", flush=True)


if __name__ == "__main__":
    main()
