#!/usr/bin/python3
"""Checks an MSI against the rules of Windows Installer's validation (the ICEs) that apply to an
installer for one user: no validator runs on Linux, so the rules are read from the MSI's tables.

usage: check_msi.py MSI

- ICE38: a component that installs into the user's profile has a value under HKCU as its key
  path, not a file.
- ICE43: a component with a shortcut that is not advertised has a value under HKCU as its key path.
- ICE57: a component holds per-user data or per-machine data, not both, and its key path is of
  the same kind.
- ICE64: every folder that the MSI makes in the user's profile is in the RemoveFile table, so
  that an uninstall removes it once it is empty.
"""
import subprocess
import sys

# The standard folders of the user's profile, as Windows Installer names them.
PROFILE_FOLDERS = {"AppDataFolder", "LocalAppDataFolder", "ProgramMenuFolder", "StartMenuFolder", "StartupFolder",
                   "DesktopFolder", "PersonalFolder", "FavoritesFolder", "SendToFolder", "TemplateFolder",
                   "NetHoodFolder", "PrintHoodFolder", "RecentFolder", "MyPicturesFolder"}
HKCU = "1"
PER_MACHINE_ROOTS = {"2", "3"}  # HKLM, HKU; HKCR (0) and -1 depend on the install's scope.


class Unreadable(Exception):
    pass


def run_msiinfo(*arguments):
    result = subprocess.run(["msiinfo", *arguments], capture_output=True, text=True)
    if result.returncode != 0:
        raise Unreadable(f"msiinfo {' '.join(arguments[:1])} failed: {result.stderr.strip() or result.returncode}")
    return result.stdout.replace("\r", "")


def table(msi, name, tables):
    """The table's rows as dictionaries of its columns; none where the MSI has no such table. A
    table that the MSI has and msiinfo cannot give is a failure, as is an MSI that it cannot open:
    rules checked against nothing would pass."""
    if name not in tables:
        return []
    lines = run_msiinfo("export", msi, name).split("\n")
    columns = lines[0].split("\t")
    return [dict(zip(columns, line.split("\t"))) for line in lines[3:] if line]


def main(msi):
    try:
        failures = check(msi)
    except Unreadable as error:
        print(f"{msi}: {error}")
        return 1
    for failure in failures:
        print(f"{msi}: {failure}")
    return 1 if failures else 0


def check(msi):
    failures = []
    tables = set(run_msiinfo("tables", msi).split("\n"))
    directories = {row["Directory"]: row["Directory_Parent"] for row in table(msi, "Directory", tables)}

    def in_profile(directory):
        while directory:
            if directory in PROFILE_FOLDERS:
                return True
            directory = directories.get(directory)
        return False

    registry = {row["Registry"]: row for row in table(msi, "Registry", tables)}
    removed_folders = {row["DirProperty"] for row in table(msi, "RemoveFile", tables) if not row.get("FileName")}
    shortcuts = table(msi, "Shortcut", tables)
    features = {row["Feature"] for row in table(msi, "Feature", tables)}
    for component in table(msi, "Component", tables):
        name, key_path = component["Component"], component.get("KeyPath", "")
        registry_key_path = key_path in registry and int(component["Attributes"] or 0) & 4
        per_user_key_path = registry_key_path and registry[key_path]["Root"] == HKCU
        if in_profile(component["Directory_"]) and not per_user_key_path:
            failures.append(f"ICE38: {name} installs into the user's profile; its key path {key_path or '(none)'} "
                            "is not a value under HKCU")
        unadvertised = [row for row in shortcuts if row["Component_"] == name and row["Target"] not in features]
        if unadvertised and not per_user_key_path:
            failures.append(f"ICE43: {name} has the shortcut {unadvertised[0]['Shortcut']}, which is not advertised; "
                            f"its key path {key_path or '(none)'} is not a value under HKCU")
        roots = {row["Root"] for row in registry.values() if row["Component_"] == name}
        per_user = in_profile(component["Directory_"]) or HKCU in roots or bool(unadvertised)
        per_machine = bool(roots & PER_MACHINE_ROOTS)
        if per_user and (per_machine or (registry_key_path and registry[key_path]["Root"] in PER_MACHINE_ROOTS)):
            failures.append(f"ICE57: {name} holds per-user and per-machine data")
    for directory in directories:
        if directory not in PROFILE_FOLDERS and in_profile(directory) and directory not in removed_folders:
            failures.append(f"ICE64: the folder {directory} in the user's profile is not in the RemoveFile table")
    for required in ("Component", "Directory", "Feature"):
        if required not in tables:
            failures.append(f"the MSI has no {required} table")
    return failures


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1]))
