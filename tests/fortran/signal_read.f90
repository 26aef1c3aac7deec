! A Fortran caller reads a signal file it wrote itself through vnf_rsig
! (name length passed hidden) and smooths the data with vnf_smo3.
program signal_read
  implicit none
  real :: v(10), s(4)
  integer :: n, ier, k, i

  open (unit=31, file='fortran_signal_read.sig', status='replace')
  write (31, '(A4,E16.8)') 'AMP:', 123.45678
  write (31, '(A4,A16)') 'DT :', '        25000000'
  write (31, '(A)') 'title line'
  do i = 1, 5
    write (31, *) real(i), ' rest of the line'
  end do
  close (31)

  v = -1.0
  n = 10
  ier = 99
  call vnf_rsig('fortran_signal_read.sig', v, n, ier)
  if (ier /= 0 .or. n /= 7) error stop 'n and ier'
  if (abs(v(1) - 123.45678) > 1.0e-4) error stop 'header 1'
  if (abs(v(2) - 0.25) > 1.0e-7) error stop 'header 2 (implied point)'
  if (any(abs(v(3:7) - [1.0, 2.0, 3.0, 4.0, 5.0]) > 0.0)) error stop 'data'
  if (abs(v(8) + 1.0) > 0.0) error stop 'past the data'

  n = 1
  call vnf_rsig('fortran_signal_read.sig', v, n, ier)
  if (ier /= -3 .or. n /= 1) error stop 'n below 2'

  s = [4.0, 8.0, 4.0, 8.0]
  k = 1
  n = 4
  call vnf_smo3(s, k, n)
  if (any(abs(s - [5.0, 6.0, 6.0, 7.0]) > 0.0)) error stop 'smoothing'

  open (unit=31, file='fortran_signal_read.sig', status='old')
  close (31, status='delete')
  stop 0
end program signal_read
