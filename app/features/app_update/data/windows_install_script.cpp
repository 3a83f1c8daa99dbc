/*
 * Supplies the PowerShell text that tells which installation is running and installs a pending
 * MSIX package. Without VELK_PENDING_MSIX it only detects: it prints 'inno' if the uninstall
 * entry's folder holds the running velk.exe, the version of the MSIX package if that holds it, and
 * otherwise nothing. With it, the script checks the package against the installed one, adds it and
 * prints the new version. Input comes in through environment variables; an error caught by the
 * script becomes a message on the error stream and exit code 1.
 */
#include "features/app_update/data/windows_install_script.h"

namespace velk {

// Not yet run on Windows: written to the contract and checked only as text on Linux. It uses no
// double quotes, which the command line of powershell.exe would strip from a -Command argument.
QString windowsInstallScript()
{
    return QStringLiteral(R"ps($ErrorActionPreference = 'Stop'
Set-StrictMode -Version 2
try {
  $running = [System.IO.Path]::GetFullPath($env:VELK_RUNNING_EXE)
  $pending = $env:VELK_PENDING_MSIX
  if ([string]::IsNullOrEmpty($pending)) {
    $key = 'HKCU:\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velk.com.sorvik.velk_is1'
    if (Test-Path -LiteralPath $key) {
      $location = (Get-ItemProperty -LiteralPath $key).PSObject.Properties['InstallLocation']
      if ($null -ne $location -and -not [string]::IsNullOrEmpty([string]$location.Value)) {
        $innoExe = [System.IO.Path]::GetFullPath((Join-Path ([string]$location.Value) 'velk.exe'))
        if ($innoExe -eq $running) {
          Write-Output 'inno'
          exit 0
        }
      }
    }
  }
  $current = $null
  foreach ($package in @(Get-AppxPackage -Name 'Velk' -PackageTypeFilter Main)) {
    if (-not [string]::IsNullOrEmpty($package.InstallLocation)) {
      $packageExe = [System.IO.Path]::GetFullPath((Join-Path $package.InstallLocation 'velk.exe'))
      if ($packageExe -eq $running) {
        $current = $package
        break
      }
    }
  }
  if ([string]::IsNullOrEmpty($pending)) {
    if ($null -ne $current) {
      Write-Output ([string]$current.Version)
    }
    exit 0
  }
  if ($null -eq $current) {
    throw 'Velk is not running from its MSIX package'
  }
  Add-Type -AssemblyName System.IO.Compression.FileSystem
  $archive = [System.IO.Compression.ZipFile]::OpenRead($pending)
  $reader = $null
  try {
    $entry = $archive.GetEntry('AppxManifest.xml')
    if ($null -eq $entry -or $entry.Length -gt 262144) {
      throw 'Invalid MSIX manifest'
    }
    $settings = New-Object System.Xml.XmlReaderSettings
    $settings.DtdProcessing = [System.Xml.DtdProcessing]::Prohibit
    $settings.XmlResolver = $null
    $settings.MaxCharactersInDocument = 262144
    $reader = [System.Xml.XmlReader]::Create($entry.Open(), $settings)
    $manifest = New-Object System.Xml.XmlDocument
    $manifest.Load($reader)
    $names = New-Object System.Xml.XmlNamespaceManager($manifest.NameTable)
    $names.AddNamespace('m', 'http://schemas.microsoft.com/appx/manifest/foundation/windows10')
    $identity = $manifest.SelectSingleNode('/m:Package/m:Identity', $names)
    $pendingVersion = [System.Version]::Parse($env:VELK_PENDING_VERSION)
    $currentVersion = [System.Version]::Parse([string]$current.Version)
    $matches = $null -ne $identity -and
      [string]::Equals($identity.GetAttribute('Name'), $current.Name, [System.StringComparison]::Ordinal) -and
      [string]::Equals($identity.GetAttribute('Publisher'), $current.Publisher, [System.StringComparison]::Ordinal) -and
      [string]::Equals($identity.GetAttribute('ProcessorArchitecture'), [string]$current.Architecture, [System.StringComparison]::OrdinalIgnoreCase)
    if (-not $matches -or [System.Version]::Parse($identity.GetAttribute('Version')) -ne $pendingVersion -or $pendingVersion -le $currentVersion) {
      throw 'MSIX identity or version does not match'
    }
  } finally {
    if ($null -ne $reader) {
      $reader.Dispose()
    }
    $archive.Dispose()
  }
  Add-AppxPackage -Path $pending -DeferRegistrationWhenPackagesAreInUse
  Write-Output $pendingVersion.ToString()
  exit 0
} catch {
  [Console]::Error.WriteLine($_.Exception.Message)
  exit 1
}
)ps");
}

} // namespace velk
