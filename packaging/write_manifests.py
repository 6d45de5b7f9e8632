#!/usr/bin/env python3
"""Writes the manifests by which winget and Scoop install a release, from its packages.

usage: write_manifests.py [--scoop] RELEASE_FOLDER VERSION DOWNLOAD_URL HOMEPAGE

RELEASE_FOLDER holds zelk-upload-VERSION-win32 and -win64, each as .msi and .zip; DOWNLOAD_URL is
the folder that they are downloaded from, and HOMEPAGE the project's page. The manifests land in
RELEASE_FOLDER/manifests:
- winget-pkgs/manifests/<letter>/<Publisher>/<Name>/VERSION: winget's version, installer and
  default-locale files (schema 1.6.0) for the MSIs, laid out as the winget-pkgs repository keeps
  them, to be copied into a clone of it for a pull request;
- scoop/zelk-upload.json: Scoop's app manifest for the zips. A later release's address is this
  one's with the path part that is the version replaced, so autoupdate is written only where a
  part of DOWNLOAD_URL is the version, and with it a checkver that reads the latest version from
  the project's page, which lists the releases, by the zips' names.
Each hash is of the file as shipped, and the MSI's codes are read from the MSI itself (msiinfo).
With --scoop, only the Scoop manifest is written, for the zips that the folder holds: a build's
own, for its tests.
"""
import hashlib
import json
import os
import re
import subprocess
import sys

def app_field(field):
    """A field of app/version.h, where the program's name, publisher and version are written once."""
    version_h = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "version.h")
    with open(version_h, encoding="utf-8") as header:
        for line in header:
            match = re.match(rf'#define ZELK_APP_{field} "(.*)"$', line.strip())
            if match:
                return match.group(1)
    raise SystemExit(f"app/version.h has no ZELK_APP_{field}")


PUBLISHER = app_field("PUBLISHER")
NAME = app_field("NAME")
# winget's identifier: the publisher and the name, each without its spaces.
IDENTIFIER = f"{PUBLISHER.title().replace(' ', '')}.{NAME.replace(' ', '')}"
LICENSE = "MIT"
DESCRIPTION = "Hands an amateur-radio log in ADIF, with a call sign and password, to the Zelk upload library."
MANIFEST_VERSION = "1.6.0"
# Where a Scoop install keeps the user's zelk.DLL, in the app's folder and across updates.
LIBRARY_FOLDER = "library"
# A release's version, as the project's page names its zips: the 64-bit one, which every release
# has, so that each release is found once. Scoop takes the first match: the page lists its newest
# release first (docs/scoop-bucket.md).
CHECKVER_REGEX = r"zelk-upload-([\d.]+)-win64\.zip"
# winget's and Scoop's names of the two builds.
BUILDS = (("win32", "x86", "32bit"), ("win64", "x64", "64bit"))


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as package:
        for block in iter(lambda: package.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def msi_property(msi, name):
    table = subprocess.run(["msiinfo", "export", msi, "Property"], check=True, capture_output=True, text=True).stdout
    for row in table.splitlines():
        key, _, value = row.partition("\t")
        if key == name:
            return value.strip()
    raise SystemExit(f"{msi} has no {name}")


def yaml_value(value):
    # Quoted as YAML's double-quoted scalars, which JSON's strings are.
    return json.dumps(value)


def write_yaml(path, schema, fields):
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write(f"# yaml-language-server: $schema=https://aka.ms/winget-manifest.{schema}.{MANIFEST_VERSION}.schema.json\n")
        for line in fields:
            out.write(line + "\n")


def winget(folder, version, base_url, homepage):
    publisher, name = IDENTIFIER.split(".", 1)
    target = os.path.join(folder, "manifests", "winget-pkgs", "manifests", publisher[0].lower(), publisher, name, version)
    os.makedirs(target, exist_ok=True)
    head = [f"PackageIdentifier: {IDENTIFIER}", f"PackageVersion: {yaml_value(version)}"]
    write_yaml(os.path.join(target, f"{IDENTIFIER}.yaml"), "version",
               head + ["DefaultLocale: en-US", "ManifestType: version", f"ManifestVersion: {MANIFEST_VERSION}"])
    installers = ["InstallerType: msi", "Scope: user", "UpgradeBehavior: install", "Installers:"]
    for build, architecture, _ in BUILDS:
        msi_name = f"zelk-upload-{version}-{build}.msi"
        msi = os.path.join(folder, msi_name)
        installers += [
            f"  - Architecture: {architecture}",
            f"    InstallerUrl: {yaml_value(base_url + '/' + msi_name)}",
            f"    InstallerSha256: {sha256(msi).upper()}",
            f"    ProductCode: {yaml_value(msi_property(msi, 'ProductCode'))}",
            "    AppsAndFeaturesEntries:",
            f"      - UpgradeCode: {yaml_value(msi_property(msi, 'UpgradeCode'))}",
        ]
    write_yaml(os.path.join(target, f"{IDENTIFIER}.installer.yaml"), "installer",
               head + installers + ["ManifestType: installer", f"ManifestVersion: {MANIFEST_VERSION}"])
    write_yaml(os.path.join(target, f"{IDENTIFIER}.locale.en-US.yaml"), "defaultLocale",
               head + ["PackageLocale: en-US", f"Publisher: {yaml_value(PUBLISHER)}", f"PackageName: {yaml_value(NAME)}",
                       f"PublisherUrl: {yaml_value(homepage)}", f"PackageUrl: {yaml_value(homepage)}",
                       f"License: {LICENSE}", f"ShortDescription: {yaml_value(DESCRIPTION)}",
                       "ManifestType: defaultLocale", f"ManifestVersion: {MANIFEST_VERSION}"])


def later_release_url(url, version):
    """The address with its path part that is the version made Scoop's $version; None if no part is."""
    scheme, _, rest = url.partition("://")
    parts = rest.split("/")
    if version not in parts[1:]:
        return None
    return scheme + "://" + "/".join("$version" if index > 0 and part == version else part
                                     for index, part in enumerate(parts))


def scoop(folder, version, base_url, homepage, everything=True):
    target = os.path.join(folder, "manifests", "scoop")
    os.makedirs(target, exist_ok=True)
    architecture = {}
    autoupdate = {}
    later_base = later_release_url(base_url, version)
    for build, _, scoop_name in BUILDS:
        zip_name = f"zelk-upload-{version}-{build}.zip"
        if not os.path.isfile(os.path.join(folder, zip_name)) and not everything:
            continue
        architecture[scoop_name] = {"url": f"{base_url}/{zip_name}", "hash": sha256(os.path.join(folder, zip_name))}
        if later_base is not None:
            autoupdate[scoop_name] = {"url": f"{later_base}/zelk-upload-$version-{build}.zip"}
    manifest = {
        "version": version,
        "description": DESCRIPTION,
        "homepage": homepage,
        "license": LICENSE,
        "architecture": architecture,
        "bin": "zelk-upload.exe",
        "shortcuts": [["zelk-upload.exe", NAME]],
        # An update replaces the program's folder, and a zelk.DLL put beside the program would go
        # with it. The library's folder is kept instead, and is on PATH, which the program's
        # library search reads. Scoop makes a persisted entry that does not exist yet a folder:
        # persisting zelk.DLL itself would put a folder of that name beside the program.
        "persist": LIBRARY_FOLDER,
        "env_add_path": LIBRARY_FOLDER,
        "notes": f"Put your zelk.DLL into $persist_dir\\{LIBRARY_FOLDER}; it stays there across updates.",
    }
    if autoupdate:
        # Scoop's checkver -u, and a bucket's automation, queue only a manifest with a checkver.
        manifest["checkver"] = {"url": homepage, "regex": CHECKVER_REGEX}
        manifest["autoupdate"] = {"architecture": autoupdate}
    with open(os.path.join(target, "zelk-upload.json"), "w", encoding="utf-8", newline="\n") as out:
        json.dump(manifest, out, indent=4)
        out.write("\n")


def main(folder, version, base_url, homepage, scoop_only=False):
    base_url = base_url.rstrip("/")
    if not scoop_only:
        winget(folder, version, base_url, homepage)
    scoop(folder, version, base_url, homepage, everything=not scoop_only)


if __name__ == "__main__":
    arguments = sys.argv[1:]
    scoop_only = arguments[:1] == ["--scoop"]
    if scoop_only:
        arguments = arguments[1:]
    if len(arguments) != 4:
        sys.exit(__doc__)
    main(*arguments, scoop_only=scoop_only)
