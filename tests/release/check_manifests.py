#!/usr/bin/python3
"""Checks the winget and Scoop manifests of a release against the packages that they name.

usage: check_manifests.py RELEASE_FOLDER HOMEPAGE

Each manifest must pass its package manager's own JSON schema (winget's 1.6.0 schemas and
Scoop's schema.json, in schemas/ beside this script, unchanged), the winget set must stand where
winget-pkgs keeps it (manifests/<first letter of the publisher>/<Publisher>/<Name>/<version>/),
each must have the fields that the release promises and name the project's page (HOMEPAGE), and each hash and MSI code must be that of
the package it names, read from the package itself. Run with Debian's Python 3, which has
python3-yaml and python3-jsonschema.
"""
import glob
import hashlib
import json
import os
import re
import subprocess
import sys

import jsonschema
import yaml

SCHEMAS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "schemas")
failures = []


def check_schema(document, schema_file, what):
    with open(os.path.join(SCHEMAS, schema_file), encoding="utf-8") as schema:
        validator = jsonschema.Draft7Validator(json.load(schema))
    for error in validator.iter_errors(document):
        failures.append(f"{what} against {schema_file}: {'/'.join(map(str, error.path))}: {error.message}")


def check(condition, what):
    if not condition:
        failures.append(what)


def sha256(path):
    with open(path, "rb") as package:
        return hashlib.sha256(package.read()).hexdigest()


def msi_codes(msi):
    table = subprocess.run(["msiinfo", "export", msi, "Property"], check=True, capture_output=True, text=True).stdout
    rows = dict(row.split("\t", 1) for row in table.splitlines() if "\t" in row)
    return rows["ProductCode"].strip(), rows["UpgradeCode"].strip()


def package_of(folder, url):
    path = os.path.join(folder, url.rsplit("/", 1)[-1])
    check(os.path.isfile(path), f"{url} names no package of the release")
    return path


def check_winget(folder, homepage):
    root = os.path.join(folder, "manifests", "winget-pkgs", "manifests")
    sets = glob.glob(os.path.join(root, "*", "*", "*", "*"))
    check(len(sets) == 1, f"one winget manifest set under {root}, not {len(sets)}")
    if len(sets) != 1:
        return
    letter, publisher, name, version = os.path.relpath(sets[0], root).split(os.sep)
    files = {}
    for path in glob.glob(os.path.join(sets[0], "*.yaml")):
        with open(path, encoding="utf-8") as manifest:
            files[path] = yaml.safe_load(manifest)
    by_type = {manifest.get("ManifestType"): manifest for manifest in files.values()}
    schemas = {"version": "manifest.version.1.6.0.json", "installer": "manifest.installer.1.6.0.json",
               "defaultLocale": "manifest.defaultLocale.1.6.0.json"}
    for path, manifest in files.items():
        kind = manifest.get("ManifestType")
        check(kind in schemas, f"{path}: winget manifest type {kind}")
        if kind in schemas:
            check_schema(manifest, os.path.join("winget-1.6.0", schemas[kind]), os.path.basename(path))
        identifier = str(manifest.get("PackageIdentifier"))
        check(os.path.basename(path) in (f"{identifier}.yaml", f"{identifier}.installer.yaml",
                                         f"{identifier}.locale.{manifest.get('PackageLocale')}.yaml"),
              f"{path}: named as winget-pkgs names it")
        check(identifier == f"{publisher}.{name}" and letter == publisher[0].lower() and
              version == str(manifest.get("PackageVersion")), f"{path}: stands where winget-pkgs keeps {identifier}")
    check(set(by_type) == {"version", "installer", "defaultLocale"}, f"winget manifest types: {sorted(by_type)}")
    required = {
        "version": ["PackageIdentifier", "PackageVersion", "DefaultLocale", "ManifestType", "ManifestVersion"],
        "installer": ["PackageIdentifier", "PackageVersion", "Installers", "ManifestType", "ManifestVersion"],
        "defaultLocale": ["PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher", "PackageName",
                          "License", "ShortDescription", "ManifestType", "ManifestVersion"],
    }
    for kind, manifest in by_type.items():
        for field in required.get(kind, []):
            check(manifest.get(field) not in (None, ""), f"winget {kind} manifest lacks {field}")
        version = tuple(int(part) for part in str(manifest.get("ManifestVersion", "0")).split("."))
        check(version >= (1, 6, 0), f"winget {kind} manifest of schema {manifest.get('ManifestVersion')}")
        check(re.fullmatch(r"[^.\s]{1,32}(\.[^.\s]{1,32}){1,7}", str(manifest.get("PackageIdentifier"))) is not None,
              f"winget {kind} manifest's identifier {manifest.get('PackageIdentifier')}")
    identifiers = {(m.get("PackageIdentifier"), str(m.get("PackageVersion"))) for m in by_type.values()}
    check(len(identifiers) == 1, f"the winget manifests name one package and version: {identifiers}")
    check(by_type.get("version", {}).get("DefaultLocale") == by_type.get("defaultLocale", {}).get("PackageLocale"),
          "the default locale's manifest is the one the version manifest names")
    locale = by_type.get("defaultLocale", {})
    for field in ("PackageUrl", "PublisherUrl"):
        check(locale.get(field) == homepage, f"winget's {field} is the project's page: {locale.get(field)}")
    installer = by_type.get("installer", {})
    check(installer.get("InstallerType") == "msi", "winget installer type msi")
    check(installer.get("Scope") == "user", "winget scope user")
    architectures = []
    for entry in installer.get("Installers") or []:
        architectures.append(entry.get("Architecture"))
        msi = package_of(folder, entry.get("InstallerUrl", ""))
        if not os.path.isfile(msi):
            continue
        check(msi.endswith({"x86": "-win32.msi", "x64": "-win64.msi"}.get(entry.get("Architecture"), "?")),
              f"{entry.get('Architecture')} names {msi}")
        check(str(entry.get("InstallerSha256", "")).lower() == sha256(msi), f"winget hash of {msi}")
        product_code, upgrade_code = msi_codes(msi)
        check(entry.get("ProductCode") == product_code, f"winget product code of {msi}")
        entries = entry.get("AppsAndFeaturesEntries") or [{}]
        check(entries[0].get("UpgradeCode") == upgrade_code, f"winget upgrade code of {msi}")
    check(sorted(architectures) == ["x64", "x86"], f"winget installers for x86 and x64: {architectures}")


def check_scoop(folder, homepage):
    with open(os.path.join(folder, "manifests", "scoop", "zelk-upload.json"), encoding="utf-8") as manifest:
        app = json.load(manifest)
    check_schema(app, os.path.join("scoop", "schema.json"), "zelk-upload.json")
    for field in ["version", "description", "homepage", "license", "architecture", "bin", "shortcuts", "autoupdate",
                  "persist", "env_add_path"]:
        check(app.get(field) not in (None, "", [], {}), f"scoop manifest lacks {field}")
    # The user's library survives an update in a persisted folder on PATH, never as a persisted
    # file, which Scoop would make a folder named zelk.DLL where none is yet.
    check(app.get("persist") == app.get("env_add_path") and "." not in str(app.get("persist")),
          f"scoop keeps a folder for the library on PATH: {app.get('persist')}, {app.get('env_add_path')}")
    check(not any(package_url.startswith(str(app.get("homepage"))) for package_url in
                  [b.get("url", "") for b in app.get("architecture", {}).values()]),
          "scoop's homepage is the project's page, not the download folder")
    for scoop_name, suffix in (("32bit", "-win32.zip"), ("64bit", "-win64.zip")):
        build = app.get("architecture", {}).get(scoop_name, {})
        package = package_of(folder, build.get("url", ""))
        check(package.endswith(suffix), f"scoop {scoop_name} names {package}")
        if os.path.isfile(package):
            check(build.get("hash") == sha256(package), f"scoop hash of {package}")
        later = app.get("autoupdate", {}).get("architecture", {}).get(scoop_name, {}).get("url", "")
        check("$version" in later, f"scoop autoupdate address for {scoop_name}: {later}")
    check(app.get("homepage") == homepage, f"scoop's homepage is the project's page: {app.get('homepage')}")
    # Scoop's checkver reads the page and takes the regular expression's first group for the version.
    checkver = app.get("checkver", {})
    check(isinstance(checkver, dict) and checkver.get("url") == homepage,
          f"scoop's checkver reads the project's page: {checkver}")
    if isinstance(checkver, dict) and checkver.get("regex"):
        page = " ".join(f'<a href="{build.get("url", "")}">' for build in app.get("architecture", {}).values())
        found = re.search(checkver["regex"], page)
        check(found is not None and found.group(1) == app.get("version"),
              f"scoop's checkver finds version {app.get('version')} on a page that links the zips: "
              f"{found.group(1) if found else None}")
    check(app.get("bin") == "zelk-upload.exe", "scoop bin")
    check(app.get("shortcuts", [[None]])[0][0] == "zelk-upload.exe", "scoop shortcut")


def main(folder, homepage):
    check_winget(folder, homepage)
    check_scoop(folder, homepage)
    for failure in failures:
        print(f"manifests: {failure}")
    print("manifests: " + ("every check passed" if not failures else f"{len(failures)} checks failed"))
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
