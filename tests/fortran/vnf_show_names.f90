! A Fortran caller's view of the user file table: vnf_show fills an array of
! names, one element per file, and reports exactly the bytes it wrote; a
! file opened with vnuopn and registered with vnf_get_ufid is listed and
! described under the name it was opened with (here one longer than the
! 64 characters the file library keeps of a name).
program vnf_show_names
  implicit none
  integer, external :: vnuopn
  character(len=256) :: names(20), name, a, b, c
  character(len=256), parameter :: untouched = repeat('#', 256)
  integer :: ufids(20), current, count, nlen, quiet, ufid, st, fid, n, ier
  integer :: dcount, cur, flag, idx, nopen

  a = 'vnf_show_names_a.vnf'
  b = 'vnf_show_names_b.vnf'
  c = 'vnf_show_names_' // repeat('c', 60) // '.vnf'
  call remove(a)
  call remove(b)
  call remove(c)

  ufid = 0
  call vnf_create(a, ufid, st)
  if (st /= 0 .or. ufid /= 1) error stop 'create a failed'
  ufid = 0
  call vnf_create(b, ufid, st)
  if (st /= 0 .or. ufid /= 2) error stop 'create b failed'

  ! The whole array: one name per element, the rest untouched.
  quiet = 1
  names = untouched
  count = len(names) * size(names)
  call vnf_show(current, ufids, names, count, nlen, quiet)
  if (count /= 2 .or. nlen /= 512) error stop 'show: count or names length wrong'
  if (current /= 2 .or. ufids(1) /= 1 .or. ufids(2) /= 2) error stop 'show: ids wrong'
  if (names(1) /= a .or. names(2) /= b) error stop 'show: names wrong'
  if (any(names(3:) /= untouched)) error stop 'show: wrote past the names'

  ! A capacity of 300 bytes: the second name is cut there, and the names
  ! length says so.
  names = untouched
  count = 300
  call vnf_show(current, ufids, names, count, nlen, quiet)
  if (count /= 2 .or. nlen /= 300) error stop 'cut show: count or names length wrong'
  if (names(1) /= a .or. names(2)(1:44) /= b(1:44)) error stop 'cut show: names wrong'
  if (names(2)(45:) /= untouched(45:) .or. any(names(3:) /= untouched)) &
    error stop 'cut show: wrote past the capacity'

  ! Opened by the file library, registered in the table by its FID.
  ier = 0
  fid = vnuopn(c, 1, ier, n)
  if (fid < 1 .or. ier /= 0) error stop 'vnuopn failed'
  ufid = 9
  call vnf_get_ufid(fid, ufid)
  if (ufid /= 9) error stop 'vnf_get_ufid gave another id'
  idx = -1
  call vnf_getinfo(ufid, name, dcount, cur, flag, idx, nopen, st)
  if (st /= 0 .or. nopen /= 3) error stop 'getinfo failed'
  if (name /= c) error stop 'getinfo: the registered file has no name'
  names = untouched
  count = len(names) * size(names)
  call vnf_show(current, ufids, names, count, nlen, quiet)
  if (count /= 3 .or. nlen /= 768 .or. ufids(3) /= 9) error stop 'show after register wrong'
  if (names(3) /= c) error stop 'show: the registered file has no name'

  call vnf_end()
  call remove(a)
  call remove(b)
  call remove(c)
  stop 0

contains

  subroutine remove(path)
    character(len=*), intent(in) :: path
    integer :: u
    open (newunit=u, file=trim(path), status='unknown')
    close (u, status='delete')
  end subroutine remove

end program vnf_show_names
